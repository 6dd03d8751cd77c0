#pragma once
// Opening a file into a text and inserting a file or memory text at a place in a text: the
// file-level half of FILE_P, FILE_N, FILE_R, BLOCK_R and PASTECLIP, without the questions.

#include <string>

#include "files/file_messages.hpp"
#include "files/read_settings.hpp"
#include "files/text_lines.hpp"
#include "files/text_reader.hpp"
#include "platform/outcome.hpp"

namespace ko::files {

// Opens `path` for reading: a FIFO cannot block the open, and only regular files are
// accepted. Returns the descriptor, or −1 with the error number in `error`.
int open_text_file(const std::string& path, int& error);

// `error` is 0, an errno, or kNotRegularError.
struct [[nodiscard]] ReadFileResult : platform::Outcome {
    bool missing = false; // the file does not exist: a new text that saving will create
    LoadResult load;
};

// Reads the whole file into `lines`, which must be empty, and sets every flag of `flags`.
// A missing file gives one empty line (line_end_seen stays 1). Any other open or read error
// gives one empty line, marks the text read-only and stores no file stamp, so a save cannot
// write an empty text over a file that was never read. An empty file reads as one line
// without a line end. A file big enough to keep the user waiting shows `early_view` (when
// given) as soon as its first lines are in.
ReadFileResult read_text_file(const std::string& path, TextLines& lines,
                              const ReadWriteSettings& settings, TextFlags& flags,
                              const EarlyView* early_view = nullptr);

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

// Reading back the temporary copy the hex editor worked on.
struct [[nodiscard]] RereadResult : platform::Outcome {
    int status = 0;     // 0 read; 5 the copy could not be read; 6 it could not be opened
    bool found = false; // where the byte under the hex cursor went
    ko::storage::Position position;
};

// Loads `temp_name` into `fresh` (an empty list that replaces the text only on success) with
// the position search for the byte at `hex_offset`. line_end_seen and unicode_file keep
// their values. On success the copy is deleted; on failure it is kept, since it may hold the
// only copy of the edits, and the message names it.
RereadResult reread_temp_copy(const std::string& temp_name, TextLines& fresh,
                              const ReadWriteSettings& settings, TextFlags& flags,
                              std::int64_t hex_offset);

} // namespace ko::files
