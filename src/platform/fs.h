// File-system services of the program: the search directories (current, home,
// program, and the data directory of an installed program), finding a data file in them, and replacing a file's contents so that the
// old file survives any failure. POSIX now; the Windows version keeps these names.
#pragma once

#include <span>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarvex {

// Current directory of the process, or "." when it cannot be determined.
std::string current_dir();

// $HOME, or "." when it is unset or empty.
std::string home_dir();

// Directory of the running executable: /proc/self/exe first, then the argv[0] rules of
// program_dir_from_argv0 with the PATH of the environment.
std::string program_dir(std::string_view argv0);

// Directory part of argv0 when it contains a "/"; otherwise the first directory of
// `path_env` (":"-separated; empty entries and a final extra entry mean ".") in which
// argv0's name is a readable file. "." when none is found.
std::string program_dir_from_argv0(std::string_view argv0, const char* path_env);

// The data directory of a program installed as <prefix>/bin/NAME:
// <prefix>/share/tarvex, found beside the program directory `program_dir`; empty when
// that is no directory (a program run from its build folder has none).
std::string installed_data_dir(std::string_view program_dir);

// `dir` "/" `name`.
std::string join_path(std::string_view dir, std::string_view name);

// True when `path` names an existing regular file (symbolic links followed).
bool is_regular_file(const std::string& path);

// Opens `path` for binary reading only when it is a regular file: a FIFO, a device
// (/dev/zero) or a directory would hang the reader or feed it without end. The check
// is made on the opened file, which is opened without waiting for a FIFO's writer, so
// nothing can be swapped in between. Null with `err` set (ENOENT, EACCES, EINVAL for a
// file that is no regular file, ...) when it is not opened.
std::FILE* open_regular_file(const std::string& path, int& err);

// The first of dir/name for dir in `dirs` that names an existing regular file; empty
// when there is none.
std::string find_in_dirs(std::string_view name, std::span<const std::string> dirs);

// Replaces the contents of `path` with `data`: a new file is written beside it, flushed
// to the disk and renamed over the old one. A symbolic link is followed, so the file it
// points at is replaced. On failure the old file is left as it was and the returned
// value is the errno of the failing step; 0 on success.
int replace_file(const std::string& path, std::string_view data);

// The pieces of such a replacement, for a new file that another program writes:
//
// The file a replacement of `path` lands on: `path` itself, or the file a symbolic
// link points at. 0, or the errno (EISDIR when `path` is there but no regular file).
int replacement_target(const std::string& path, std::string& target);

// Creates a new empty file beside `target` (same directory, so that a rename onto the
// target is atomic), named after it with the process id and a number; a name left by
// an earlier run is passed over. Returns 0 with the name in `tmp_path` and the open
// descriptor in `fd`, or the errno.
int create_temp_beside(const std::string& target, std::string& tmp_path, int& fd);

// Puts the complete file `tmp_path` in place of `target` in one step: flushed to the
// disk, given the old file's permissions and renamed over it, so that the old file is
// never removed first and a crash leaves either the old or the new one. On failure the
// temporary file is removed, the target is as it was and the errno is returned.
int commit_temp(const std::string& tmp_path, const std::string& target);

}  // namespace tarvex
