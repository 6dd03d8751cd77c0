#pragma once
// Find in files: the directory walk and the search of every file found, on threads of their
// own, filling a match list in walk order. Each file is read by the file reader's rules
// (line ends, UTF-16, translations) into a line buffer: no window is opened, nothing enters
// the file list, and a file of any size is searched piece by piece. The engine's text state
// is never touched from these threads.

#include <memory>
#include <string>

#include "engine/search/match_list.hpp"
#include "files/read_settings.hpp"
#include "search/search_lines.hpp"

namespace ko::engine {

struct FindInFilesRequest {
    std::string directories; // "," or ";" separated
    std::string file_types;  // "," or ";" separated name patterns
    bool subdirectories = false;
    search::SearchRequest search; // text or expression and the case, word, tab settings
    files::ReadWriteSettings settings;
    int threads = 0; // searching threads; 0 = one per core
};

// Searches one file, appending its lines with hits to `matches`. False when it could not be
// read (or is no regular file); stops early when `list.stop_requested()`.
bool search_file(const std::string& path, search::LineSearch& line_search,
                 const files::ReadWriteSettings& settings, const MatchList& list,
                 FileMatches& matches);

// Starts the walk; the list is finished (MatchList::finish) when it is done or stopped.
void start_find_in_files(const std::shared_ptr<MatchList>& list, FindInFilesRequest request);

// Waits until every walk started has ended and joins its threads (for tests).
void wait_for_find_in_files();
// Stops every walk still running and joins its threads (for the end of the program).
void stop_find_in_files();

} // namespace ko::engine
