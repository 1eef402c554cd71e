// The commands of tarvex-cli that come with the prediction core.
#pragma once

namespace tarvex::cli {

int cmd_info(int argc, char** argv);
int cmd_look(int argc, char** argv);
int cmd_propagate(int argc, char** argv);
int cmd_passes(int argc, char** argv);
int cmd_track(int argc, char** argv);
int cmd_calendar(int argc, char** argv);

}  // namespace tarvex::cli
