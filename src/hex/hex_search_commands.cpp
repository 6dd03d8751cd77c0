/*
 * Carries out FINDSTR, REPLSTR and NEXTSTR on the hex editor. hex_find and hex_replace prompt for
 * the pattern, and REPLSTR also for a replacement and options. They store the answers in the
 * shared HexSearchState and then call run_search. hex_find_next only runs the stored search, one
 * byte past the cursor. run_search either finds with a ByteScanner or replaces with
 * run_replacements, both polled by SearchProgress for interruption. It then places the view and
 * status line according to how the run ended.
 */
#include "hex/hex_search_commands.hpp"

#include "hex/device_byte_io.hpp"
#include "hex/hex_blocks.hpp"
#include "hex/hex_edits.hpp"
#include "hex/hex_search_state.hpp"
#include "hex/replace_run.hpp"
#include "hex/search_progress.hpp"

#include <algorithm>
#include <optional>

namespace ko::hex {

namespace {

PatternField active_field(const HexEditor& hex) {
    return hex.hex_field ? PatternField::hex : PatternField::ascii;
}

// A text typed earlier is offered again only in the field it was typed in.
std::string default_text(const std::string& text, PatternField typed_in, const HexEditor& hex) {
    // Otherwise the prompt opens empty, since digit text makes no sense as characters and vice
    // versa.
    return typed_in == active_field(hex) ? text : std::string();
}

void fail(HexEditor& hex, std::string_view message) {
    hex.ui->message(std::string(message));
    hex.ui->beep();
}

// The search prompt; false when it was cancelled or the text does not convert.
bool ask_search_pattern(HexEditor& hex, HexSearchState& s) {
    std::string answer = default_text(s.search_text, s.search_field, hex);
    const char* prompt = hex.hex_field ? "Find HEX pattern" : "Find ASCII pattern";
    // A cancelled or empty answer clears the status line and leaves the stored pattern as it was.
    if (!hex.ui->ask_string(prompt, "string", answer, kMaxPatternText) || answer.empty()) {
        hex_status(hex, nullptr);
        return false;
    }
    // Text and field are stored before conversion, so a refused text is still offered at the next
    // prompt.
    s.search_text = answer;
    s.search_field = active_field(hex);
    PatternBytes pattern = convert_pattern(answer, s.search_field, hex.utf8_text);
    if (pattern.error != PatternError::none) {
        // A NEXTSTR after this must not search for an older pattern under the new text.
        s.search_bytes.clear();
        if (pattern.error == PatternError::no_byte)
            fail(hex, no_byte_pattern_message(pattern.refused));
        else
            fail(hex, search_pattern_message(pattern.error));
        return false;
    }
    s.search_bytes = std::move(pattern.bytes);
    return true;
}

enum class PromptStep { accepted, back };

// The replacement prompt, repeated until the text converts to the pattern's length.
PromptStep ask_replacement(HexEditor& hex, HexSearchState& s) {
    // After a refusal the prompt comes back with the stored default, not the refused text. An
    // empty answer converts to no bytes and is refused, because the search bytes are never empty
    // here.
    for (;;) {
        std::string answer = default_text(s.replace_text, s.replace_field, hex);
        const char* prompt = hex.hex_field ? "Repl HEX pattern" : "Repl ASCII pattern";
        if (!hex.ui->ask_string(prompt, "string", answer, kMaxPatternText)) {
            return PromptStep::back;
        }
        PatternBytes replacement = convert_pattern(answer, active_field(hex), hex.utf8_text);
        // replacement_message knows nothing of no_byte, so that message is built here and kept in
        // a local string that outlives the view in `refused`.
        const std::string no_byte = replacement.error == PatternError::no_byte
                                        ? no_byte_pattern_message(replacement.refused)
                                        : std::string();
        const std::string_view refused =
            !no_byte.empty() ? std::string_view(no_byte)
                             : replacement_message(replacement, s.search_bytes.size());
        if (refused.empty()) {
            s.replace_text = answer;
            s.replace_field = active_field(hex);
            s.replace_bytes = std::move(replacement.bytes);
            return PromptStep::accepted;
        }
        hex.ui->message(std::string(refused));
        hex.ui->beep();
        hex.ui->wait_seconds(2);
    }
}

// The options prompt, repeated until the answer is valid.
PromptStep ask_options(HexEditor& hex, HexSearchState& s) {
    // Declared outside the loop, so a refused answer is offered again for correcting.
    std::string answer = s.options.text;
    for (;;) {
        if (!hex.ui->ask_string("Options (*?bB)", "replace options", answer, kMaxOptionsText)) {
            return PromptStep::back;
        }
        // The block is checked as it stands when the answer is given.
        OptionsCheck check = parse_search_options(answer, hex_block_marked(hex));
        if (check.message.empty()) {
            s.options = std::move(check.options);
            return PromptStep::accepted;
        }
        hex.ui->message(check.message);
        hex.ui->beep();
        hex.ui->wait_seconds(2);
    }
}

// Shows the part holding `offset` with the cursor on it; an offset past the reachable bytes
// puts the cursor on the last reachable one.
void show_offset(HexEditor& hex, std::uint64_t offset) {
    // The offset is clamped only when the file size is known and not zero.
    if (hex.size_known && hex.file_size > 0) offset = std::min(offset, hex.file_size - 1);
    goto_position(hex, offset / kPartSize, static_cast<int>(offset % kPartSize));
    clamp_cursor(hex);
}

std::string quoted_message(const char* before, const std::string& text, const char* after,
                           std::size_t precision = std::string::npos) {
    // precision cuts the quoted text; npos keeps all of it.
    return std::string(before) + "\"" + text.substr(0, precision) + "\"" + after;
}

ReplaceAnswer ask_replace(HexEditor& hex, const HexSearchState& s, std::int64_t occurrence) {
    show_offset(hex, std::uint64_t(occurrence));
    const std::string question = quoted_message("Replace by ", s.replace_text, " ?");
    // The key comes back in upper case, or as kHexEscape.
    const int key = hex.ui->read_answer_key(question, "YN.");
    if (key == kHexEscape) return ReplaceAnswer::escape;
    // The question stays on the status line with the chosen key after it.
    hex.ui->message(question + " " + static_cast<char>(key));
    if (key == kHexYes) return ReplaceAnswer::yes;
    if (key == '.') return ReplaceAnswer::yes_then_stop;
    // The only accepted key left is N.
    return ReplaceAnswer::no;
}

// The end of a search that found nothing more: the count of replacements, or that nothing
// was found (the view back at the start).
void report_end(HexEditor& hex, const HexSearchState& s, const ReplaceResult& run,
                std::uint64_t start) {
    if (run.found == 0) {
        show_offset(hex, start);
        hex.ui->message(quoted_message("Pattern ", s.search_text, " not found"));
    } else {
        show_offset(hex, std::uint64_t(run.cursor));
        hex.ui->message(replaced_message(run.replaced));
    }
    hex.ui->beep();
}

// Searching with the stored pattern, replacement and options from the cursor (one byte
// past it for NEXTSTR).
bool run_search(HexEditor& hex, bool next) {
    HexSearchState& s = hex_search_state();
    // Unsaved bytes of the shown part would be lost when a replacement reads the part again,
    // so the question comes first even when every occurrence is replaced without asking.
    if (hex.sector_modified && ask_save_part(hex) == kHexEscape) return false;
    std::optional<std::int64_t> limit;
    // A block search ends at the block's end. FINDSTR and REPLSTR also move the cursor to the
    // block's start.
    if (s.options.in_block) {
        if (!hex_block_marked(hex)) {
            fail(hex, kMarkBlockMessage);
            return false;
        }
        const HexByteRange block = hex_block_range(hex);
        limit = static_cast<std::int64_t>(block.offset + block.count);
        if (!next) {
            goto_position(hex, block.offset / kPartSize, int(block.offset % kPartSize));
            // When the block starts beyond the reachable bytes of its part, the cursor goes to the
            // part's first byte.
            if (cursor_byte(hex) + 1 > reachable_bytes(hex)) hex.row = hex.col = 0;
        }
    }
    // An empty pattern (never typed, or refused) ends NEXTSTR quietly, after the save question and
    // any move to the block.
    if (s.search_bytes.empty()) {
        hex_status(hex, nullptr);
        return false;
    }
    const std::uint64_t start = cursor_offset(hex);
    // NEXTSTR starts one byte on, so the occurrence under the cursor is not found again.
    std::uint64_t from = start + (next ? 1 : 0);
    if (limit) {
        // A search that starts before the block starts at the block.
        from = std::max(from, hex_block_range(hex).offset);
    }
    // Without edit permission, REPLSTR only finds.
    const bool replacing = !s.replace_bytes.empty() && hex.edit_allowed;
    const std::string running =
        quoted_message(s.options.replace_all && replacing ? "Replacing " : "Searching ",
                       s.search_text, " ...", 64);
    hex.ui->message(running);
    SearchProgress progress([&hex] { return hex.ui->interrupt_requested(); },
                            [&hex](const std::string& text) { hex.ui->message(text); }, running,
                            hex.size_known ? hex.file_size : 0);
    const SearchPoll poll = [&progress](std::int64_t reached) { return progress(reached); };
    const ByteSource source = hex_byte_source(hex);

    ReplaceResult run;
    if (!replacing) {
        ByteScanner scanner(source, s.search_bytes, limit);
        const ScanResult hit = scanner.find(static_cast<std::int64_t>(from), poll);
        if (hit.outcome == ScanOutcome::found) {
            show_offset(hex, std::uint64_t(hit.offset));
            hex_status(hex, nullptr);
            return true;
        }
        run.end = run_end_of(hit.outcome);
        run.error = hit.error;
        run.message = hit.message;
    } else {
        const PositionedWrite write = hex_byte_writer(hex);
        ReplaceRequest request{s.search_bytes, s.replace_bytes, static_cast<std::int64_t>(from),
                               limit, s.options.replace_all || s.options.ask_each};
        ReplaceQuestion ask;
        // With *, no question is set, so every occurrence is replaced without asking.
        if (!s.options.replace_all) {
            ask = [&hex, &s](std::int64_t at) { return ask_replace(hex, s, at); };
        }
        run = run_replacements(source, write, request, ask, poll);
        // A file held as text by the editor is marked changed once anything was written.
        if (run.replaced > 0 && hex.held_as_text) hex.ui->text_changed();
    }

    switch (run.end) {
    case RunEnd::too_long:
        fail(hex, run.message);
        return false;
    case RunEnd::interrupted:
        // After an interruption, the view goes back to the start if nothing was found, otherwise
        // to the run's cursor.
        if (run.found == 0)
            show_offset(hex, start);
        else
            show_offset(hex, std::uint64_t(run.cursor));
        fail(hex, kSearchInterruptedMessage);
        return false;
    case RunEnd::write_failed:
        show_offset(hex, std::uint64_t(run.cursor));
        fail(hex, run.message);
        // The write error stays readable for a second before the count of replacements replaces
        // it.
        hex.ui->wait_seconds(1);
        hex.ui->message(replaced_message(run.replaced));
        return false;
    case RunEnd::read_failed:
        // A read error is shown for two seconds, then the run is reported like one that found
        // nothing more.
        hex.ui->message(run.message);
        hex.ui->wait_seconds(2);
        report_end(hex, s, run, start);
        return false;
    case RunEnd::stopped:
        // The view stays on the occurrence, read again to show what was written.
        show_offset(hex, std::uint64_t(run.cursor));
        hex_status(hex, nullptr);
        return true;
    case RunEnd::not_found:
        break;
    }
    report_end(hex, s, run, start);
    // True only when at least one occurrence was found.
    return run.found > 0;
}

} // namespace

bool hex_search_available() {
    return true;
}

bool hex_find(HexEditor& hex) {
    HexSearchState& s = hex_search_state();
    if (!ask_search_pattern(hex, s)) return false;
    // FINDSTR forgets the replacement and options, so a following NEXTSTR only finds.
    s.options = SearchOptions{};
    s.replace_text.clear();
    s.replace_bytes.clear();
    return run_search(hex, false);
}

bool hex_replace(HexEditor& hex) {
    HexSearchState& s = hex_search_state();
    // Escape at the replacement prompt goes back to the search prompt; Escape at the options
    // prompt goes back to the replacement prompt.
    for (;;) {
        if (!ask_search_pattern(hex, s)) return false;
        for (;;) {
            if (ask_replacement(hex, s) == PromptStep::back) break;
            if (ask_options(hex, s) == PromptStep::accepted) return run_search(hex, false);
        }
    }
}

bool hex_find_next(HexEditor& hex) {
    return run_search(hex, true);
}

} // namespace ko::hex
