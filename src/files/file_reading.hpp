#pragma once
// Opening a file into a text and inserting a file or memory text at a place in a text: the
// file-level half of FILE_P, FILE_N, FILE_R, BLOCK_R and PASTECLIP, without the questions.

#include <string>

#include "files/file_messages.hpp"
#include "files/read_settings.hpp"
#include "files/text_lines.hpp"
#include "files/text_reader.hpp"

namespace ko::files {

// Opens `path` for reading: a FIFO cannot block the open, and only regular files are
// accepted. Returns the descriptor, or −1 with the error number in `error`.
int open_text_file(const std::string& path, int& error);

struct ReadFileResult {
    int error = 0;        // 0, an errno, or kNotRegularError
    bool missing = false; // the file does not exist: a new text that saving will create
    std::string message;  // for the message line; empty when there is nothing to say
    LoadResult load;
};

// Reads the whole file into `lines`, which must be empty, and sets every flag of `flags`.
// A missing file gives one empty line (line_end_seen stays 1). Any other open or read error
// gives one empty line, marks the text read-only and stores no file stamp, so a save cannot
// write an empty text over a file that was never read. An empty file reads as one line
// without a line end.
ReadFileResult read_text_file(const std::string& path, TextLines& lines,
                              const ReadWriteSettings& settings, TextFlags& flags);

// Inserts the file at request.line/column. line_end_seen and unicode_file of the text do not
// change; a UTF-16 file still clears all_ansi when it holds wider characters. On an error
// the text stays as it was and the message says why.
ReadFileResult insert_text_file(const std::string& path, TextLines& lines,
                                const ReadWriteSettings& settings, TextFlags& flags,
                                const LoadRequest& request);

// Inserts memory text (the clipboard's, already narrowed) as the clipboard paste does.
LoadResult insert_text_memory(const char* bytes, std::size_t length, TextLines& lines,
                              const ReadWriteSettings& settings, TextFlags& flags,
                              LoadRequest request);

} // namespace ko::files
