// Element files and the satellite list: reading the enabled element-file slots into
// their own KeplerFile lists, making a Satellite of each set, and copying element
// data by name into the main list.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "orbit/records.h"
#include "platform/ui_sink.h"
#include "prefs/pref_load.h"
#include "prefs/settings.h"

namespace tarvex {

enum class SetFormat { Tle, Omm };

// Appends a new satellite made from `set` and `name` to `list` and initialises it;
// element ages count to `now_unix`.
Satellite& make_sat(SatList& list, const KeplerSet& set, std::string_view name, std::int64_t now_unix);

// True when `name` matches `pattern` ('*' any run, '?' any one character).
bool name_matches(std::string_view name, std::string_view pattern);

// Reads every set of `f` from its start and makes a satellite in `list` of each one
// whose name matches a pattern of the ';'-separated `patterns`, once per matching
// pattern. What the readers say about the file (XML parse errors, checksums, sets
// left out) goes to `messages` (none when null).
void read_sets(std::FILE* f, std::string_view patterns, SatList& list, SetFormat fmt, std::int64_t now_unix,
               UiSink* messages = nullptr);

// Reads the file at `path` (OMM XML when the path holds ".xml") into a new node of
// `files`. Returns the node, or null when the path is no readable regular file or the
// file holds no set (the node then stays, empty). "Reading <path>..." and the XML
// messages go to `sink`.
KeplerFile* read_keplerfile(KeplerFileList& files, const std::string& path, std::int64_t now_unix,
                            UiSink& sink);

// Rebuilds `files` from the slots in use; a slot whose name equals that of an earlier
// slot in use is read once.
void load_enabled_files(KeplerFileList& files, const Settings& settings, std::int64_t now_unix, UiSink& sink);

// Copies the element data of every file satellite into the main-list satellite of the
// same name; the last occurrence wins.
void refresh_from_files(const KeplerFileList& files, SatList& sats);

// Start-up: the enabled files, then their sets into the satellite list.
void load_element_files(KeplerFileList& files, SatList& sats, const Settings& settings, std::int64_t now_unix,
                        UiSink& sink);

// Maps a configured element-file name to an existing file (empty when none), as the
// preference loading does.
using PathResolver = std::function<std::string(const std::string& name)>;

// "Read sats from selected file(s)": the selected slots, each resolved again from its
// name, with duplicate names marked.
void read_selected_files(KeplerFileList& files, Settings& settings, const std::array<bool, 4>& selected,
                         const PathResolver& resolve, std::int64_t now_unix, UiSink& sink);

// The same, with each name resolved against `dirs` as the preference loading does.
void read_selected_files(KeplerFileList& files, Settings& settings, const std::array<bool, 4>& selected,
                         const SearchDirs& dirs, std::int64_t now_unix, UiSink& sink);

// A satellite named like one of an earlier file gets the character after the '.' of
// its file's name appended ("NOAA 19" from noaa.xml becomes "NOAA 19x").
void mark_duplicate_names(KeplerFileList& files);

// After the element-file window's read: each main-list satellite takes kepler and
// kepler_orig (not the orbit summary) from the first satellite of its name in each
// file; the last file wins.
void refresh_elements_only(const KeplerFileList& files, SatList& sats);

}  // namespace tarvex
