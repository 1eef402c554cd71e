// tarvex-cli controller: one exchange with a rotor controller. `argv` holds the words
// after "controller".
#pragma once

int cli_controller(int argc, char** argv);
