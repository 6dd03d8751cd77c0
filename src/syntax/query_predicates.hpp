#pragma once
// The predicates of a highlight query (#eq?, #match?, #any-of? and their #not- and #any-
// variants), which the parser's runtime leaves to us. Regular expressions are Perl-compatible
// (PCRE2), as the grammars write them ("\d", "\s"). Directives ("#set!") and predicates of
// other uses (#is-not? local) do not restrict a match.

#include <tree_sitter/api.h>

#include <memory>
#include <string>
#include <vector>

#include "syntax/text_reader.hpp"

namespace ko::syntax {

struct Predicate;

class QueryPredicates {
  public:
    QueryPredicates();
    ~QueryPredicates();
    QueryPredicates(const QueryPredicates&) = delete;
    QueryPredicates& operator=(const QueryPredicates&) = delete;

    // Reads the predicates of every pattern of `query`. A pattern with a predicate that cannot
    // be evaluated (a regular expression that does not compile) is disabled in the query and
    // named in the returned text; empty when all were read.
    std::string read(TSQuery* query);

    // Whether `match` satisfies the predicates of its pattern, with node texts from `reader`.
    bool satisfied(const TSQueryMatch& match, const TextReader& reader) const;

  private:
    std::vector<std::vector<Predicate>> m_patterns;
};

} // namespace ko::syntax
