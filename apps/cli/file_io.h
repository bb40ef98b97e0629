// The files that the commands read and write, whatever the user names.
//
// A command reads a regular file only: a folder, a pipe, a device or a
// socket is refused by what it is, before a byte is read, and opening never
// waits (a FIFO without a writer does not hang the command). A file larger
// than the command's cap is refused by its size, before it is read.
//
// A command writes beside the target and renames the new file into place
// once it is whole and on disk, so a target is either its old self or the
// new file, never cut short: a full disk leaves the old file as it was. A
// file that must not be written (the kit's store and its companions, the
// command's own input) is refused by device and inode, and by its resolved
// name for one that does not exist yet.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Why a file could not be read or written.
struct FileProblem {
  enum class Kind {
    kSystem,     // the system refused; text is its reason (strerror)
    kWhat,       // the file is not one the command takes; text says what it is
    kProtected,  // the target is one of the files that must not be written
  };
  Kind kind = Kind::kSystem;
  std::string text;
  // For kProtected: which of the protected files it is.
  std::size_t which = 0;
};

// "is a folder", "is a pipe (FIFO), not a file", ...: what a file of this
// mode is, as a message says it; empty for a regular file.
std::string WhatIsNotAFile(unsigned mode);

// Opens path for reading without waiting; a regular file only. Returns the
// descriptor, or -1 with the problem.
int OpenRegularFile(const std::string& path, FileProblem& problem);

// Reads the whole regular file at path into out when it holds at most cap
// bytes; `what` names the kind of file in the size message ("a source").
std::optional<FileProblem> ReadWholeFile(const std::string& path, std::size_t cap, const char* what,
                                         std::string& out);

// Writes data to path (see above); a device or FIFO that exists already is
// written in place, without waiting for a reader.
std::optional<FileProblem> WriteWholeFile(const std::string& path, std::string_view data,
                                          const std::vector<std::string>& protectedFiles = {});

// "8 MiB", "64 KiB", "61184 bytes": a cap as a message says it.
std::string SizeText(std::size_t bytes);

// Text with its control characters shown as escapes (\n, \x1B), so that a
// message never carries them raw.
std::string Shown(std::string_view path);

}  // namespace cli
