/*
 * Holds the single search state kept between commands and fills it in two stages. restore_search
 * takes the texts saved by an earlier session and converts or compiles them as typed.
 * prepare_search remakes the bytes and the compiled expression for the form of the text about to
 * be searched. The field form records which form the made values belong to, so a repeated call
 * returns at once. prepare_search_shown turns a refusal into the error box, or into a message with
 * a beep.
 */
#include "engine/search/search_state.hpp"

#include <cerrno>

#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/search/find_dialog.hpp"
#include "engine/search/search_text_form.hpp"
#include "engine/typing/typing.hpp"
#include "platform/error_box.hpp"
#include "search/escape_syntax.hpp"

namespace ko::engine {

namespace {

SearchState g_search_state;

} // namespace

SearchState& search_state() {
    return g_search_state;
}

void reset_search_state() {
    g_search_state = SearchState{};
}

void restore_search(const std::string& search_text, const std::string& replacement_text,
                    const std::string& replace_options, bool regex,
                    const std::vector<std::string>& history) {
    SearchState& s = g_search_state;
    // Both texts are cut to kFindTextLength bytes, since substr counts bytes.
    s.search_text = search_text.substr(0, kFindTextLength);
    s.replacement_text = replacement_text.substr(0, kFindTextLength);
    s.replace_options = normalised_replace_options(replace_options);
    s.history.clear();
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        enter_history(s.history, *it);
    // A restored search is always a find kind, never a replace: regex gives kKindFindExpression
    // even for an empty text, while an empty plain text gives kKindNone.
    s.kind = regex ? kKindFindExpression : s.search_text.empty() ? kKindNone : kKindFindString;
    s.expression.reset();
    // Form −1 says the bytes below were made without regard to the text's form, so the first
    // prepare_search remakes them.
    s.form = -1;
    s.search_bytes.clear();
    s.replacement_bytes = search::decode_escapes(s.replacement_text);
    if (s.search_text.empty()) return;
    if (!regex) {
        s.search_bytes = search::decode_escapes(s.search_text);
        return;
    }
    // A compile failure is not reported here; whatever compile_expression returned is kept.
    s.expression =
        search::compile_expression(s.search_text, engine().options.ignore_case != 0).expression;
}

SearchPreparation prepare_search(bool utf8, bool ignore_case) {
    SearchState& s = g_search_state;
    const bool expression = is_expression_kind(s.kind);
    const int form = utf8 ? 1 : 0;
    // Nothing is remade when the form matches and, for an expression kind, an expression exists
    // that was compiled with the same ignore-case setting; a string kind ignores a change of
    // ignore_case, since its bytes do not depend on it.
    if (s.form == form && (!expression || (s.expression && search::compiled_ignoring_case(
                                                               *s.expression) == ignore_case)))
        return {};
    const auto refuse = [](SearchProblem problem, int error, std::string message) {
        SearchPreparation refused;
        refused.problem = problem;
        refused.error = error;
        refused.message = std::move(message);
        return refused;
    };
    std::string search;
    std::string replacement;
    char32_t refused = 0;
    // A refusal here comes before form is set to −1, so the values made earlier, and their form,
    // stay usable.
    if (!typed_text_in_form(s.search_text, utf8, search, refused))
        return refuse(SearchProblem::no_byte, EILSEQ, no_byte_message(refused));
    // A find keeps a replacement that this text cannot hold, unused.
    if (!typed_text_in_form(s.replacement_text, utf8, replacement, refused) &&
        is_replace_kind(s.kind))
        return refuse(SearchProblem::no_byte, EILSEQ, no_byte_message(refused));
    // For a UTF-8 text, a lone byte that an escape gave becomes its Windows-1252 character, so no
    // hit splits a character.
    const auto in_form = [utf8](std::string_view bytes) {
        return utf8 ? whole_characters(bytes) : std::string(bytes);
    };
    s.replacement_bytes = in_form(search::decode_escapes(replacement));
    s.replacement_expression = replacement;
    // Form stays −1 while remaking, so a failed compile leaves the state marked as unmade and the
    // next call tries again.
    s.form = -1;
    if (expression) {
        search::CompiledSearch compiled = search::compile_expression(search, ignore_case, utf8);
        // The expression is stored before the failure check, so a failed one replaces the old one.
        s.expression = std::move(compiled.expression);
        if (compiled.failed())
            return refuse(SearchProblem::invalid_expression, compiled.error,
                          "reg. string error: " + compiled.message);
    } else {
        s.search_bytes = in_form(search::decode_escapes(search));
    }
    s.form = form;
    return {};
}

bool prepare_search_shown(bool utf8) {
    const SearchPreparation prepared = prepare_search(utf8, engine().options.ignore_case != 0);
    // No_byte also stops a running execution before the message and beep; an invalid expression
    // only shows the error box.
    switch (prepared.problem) {
    case SearchProblem::none:
        return true;
    case SearchProblem::invalid_expression:
        platform::show_error_box(prepared.message);
        return false;
    case SearchProblem::no_byte:
        stop_execution(false);
        show_message(prepared.message.c_str());
        beep();
        return false;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

bool files_form_utf8() {
    // The typed search text of find in files is UTF-8 where ASCII files are UTF-8 texts.
    return read_write_settings().utf8_texts && read_write_settings().ascii_utf8;
}

} // namespace ko::engine
