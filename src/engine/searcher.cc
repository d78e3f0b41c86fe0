/*
 * RunSearch checks the query and the index folder, then opens the Xapian database and parses the
 * query with stemming turned off. ExpandWordForms then widens each plain word to an OP_SYNONYM of
 * every indexed word with the same English stem, because the index keeps words as written. Up to
 * maxHits matches are fetched. Each hit's fields are read from value slots, and the first
 * detailedHits hits also get a highlighted snippet built from the document data. SuggestSpelling
 * works separately on the raw query text, swapping unknown words for the nearest indexed word. Any
 * Xapian error is turned into a message for the user.
 */
#include "engine/searcher.h"

#include <xapian.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "engine/index_layout.h"

namespace quillory::engine {

namespace {

// FLAG_PURE_NOT lets a query made only of excluded words such as "-draft" run. FLAG_CJK_NGRAM is
// kept in the fallback parse and in the snippet call too, so ideographic text is split the same
// way in all three places.
constexpr unsigned kParserFlags =
    Xapian::QueryParser::FLAG_BOOLEAN | Xapian::QueryParser::FLAG_PHRASE |
    Xapian::QueryParser::FLAG_LOVEHATE | Xapian::QueryParser::FLAG_WILDCARD |
    Xapian::QueryParser::FLAG_PURE_NOT | Xapian::QueryParser::FLAG_CJK_NGRAM;

// A wildcard such as "a*" could expand to a large share of the vocabulary;
// the most frequent expansions are kept.
constexpr Xapian::termcount kWildcardExpansionLimit = 2000;

// Work bound for the spelling suggestion over a large vocabulary.
constexpr size_t kMostTermsExamined = 300000;
// Passed as the length bound of MSet::snippet, so it counts bytes of the snippet text.
constexpr size_t kSnippetBytes = 300;

// Words of the index whose English stem is the stem of `word` ("run":
// run, runs, running), found among the words that share their beginning
// with the stem. The index holds words as written; this is where stemming
// happens.
std::vector<std::string> WordForms(const Xapian::Database& database, const Xapian::Stem& stemmer,
                                   const std::string& word) {
  // These caps bound the scan when a short shared beginning such as "co" covers a large part of
  // the vocabulary.
  constexpr size_t kMostForms = 200;
  constexpr size_t kMostExamined = 20000;
  // Example: "running" stems to "run", and stem and word share "run" (common = 3). Every term
  // beginning with "run" is examined, and "runs" and "running" are kept because their stem is
  // "run".
  const std::string stem = stemmer(word);
  size_t common = 0;
  while (common < stem.size() && common < word.size() && stem[common] == word[common]) ++common;
  std::vector<std::string> forms;
  // When the stem shares fewer than two leading characters with the word, the prefix scan would
  // cover too much of the vocabulary, so only the word itself is returned.
  if (common < 2) {
    forms.push_back(word);
    return forms;
  }
  const std::string prefix = word.substr(0, common);
  size_t examined = 0;
  for (Xapian::TermIterator it = database.allterms_begin(prefix);
       it != database.allterms_end(prefix) && examined < kMostExamined && forms.size() < kMostForms;
       ++it, ++examined) {
    const std::string candidate = *it;
    if (candidate == word || stemmer(candidate) == stem) forms.push_back(candidate);
  }
  // The typed word is always part of the result, even when it is not indexed or the caps stopped
  // the scan before reaching it. This way the synonym group never loses what the user typed.
  if (std::find(forms.begin(), forms.end(), word) == forms.end()) forms.push_back(word);
  return forms;
}

// The parsed query with every single word (outside phrases) widened to all
// its indexed forms. Phrases, wildcards and title: words stay as typed.
Xapian::Query ExpandWordForms(const Xapian::Query& query, const Xapian::Database& database,
                              const Xapian::Stem& stemmer) {
  switch (query.get_type()) {
    case Xapian::Query::LEAF_TERM: {
      const std::string term = *query.get_terms_begin();
      // An empty term, or one starting with an uppercase letter, is treated as a field-prefixed
      // term and kept as typed.
      if (term.empty() || (term[0] >= 'A' && term[0] <= 'Z')) return query;  // a prefixed term
      const std::vector<std::string> forms = WordForms(database, stemmer, term);
      // A single form is just the word itself, so wrapping it in a synonym would change nothing.
      if (forms.size() == 1) return query;
      std::vector<Xapian::Query> leaves(forms.begin(), forms.end());
      return Xapian::Query(Xapian::Query::OP_SYNONYM, leaves.begin(), leaves.end());
    }
    case Xapian::Query::OP_AND:
    case Xapian::Query::OP_OR:
    case Xapian::Query::OP_AND_NOT:
    case Xapian::Query::OP_XOR:
    case Xapian::Query::OP_AND_MAYBE:
    case Xapian::Query::OP_FILTER:
    case Xapian::Query::OP_SYNONYM:
    // Only these operators are rebuilt from expanded subqueries. Phrases, NEAR, wildcards and
    // every other type fall to the default case and stay as parsed, which is why words inside
    // phrases are not widened.
    case Xapian::Query::OP_MAX: {
      std::vector<Xapian::Query> parts;
      for (size_t i = 0; i < query.get_num_subqueries(); ++i) {
        parts.push_back(ExpandWordForms(query.get_subquery(i), database, stemmer));
      }
      return Xapian::Query(query.get_type(), parts.begin(), parts.end());
    }
    default:
      return query;
  }
}

std::vector<unsigned> CodePoints(const std::string& text) {
  std::vector<unsigned> points;
  // Working on code points makes a multi-byte letter count as a single edit.
  for (Xapian::Utf8Iterator it(text); it != Xapian::Utf8Iterator(); ++it) points.push_back(*it);
  return points;
}

// Edit distance (insert, delete, replace, swap of neighbours), cut off above
// `limit`.
unsigned EditDistance(const std::vector<unsigned>& a, const std::vector<unsigned>& b,
                      unsigned limit) {
  const size_t n = a.size(), m = b.size();
  // The length difference is a lower bound on the distance, so a gap above the limit returns limit
  // + 1 without building the table.
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  std::vector<std::vector<unsigned>> d(n + 1, std::vector<unsigned>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = static_cast<unsigned>(i);
  for (size_t j = 0; j <= m; ++j) d[0][j] = static_cast<unsigned>(j);
  for (size_t i = 1; i <= n; ++i) {
    unsigned rowBest = std::numeric_limits<unsigned>::max();
    for (size_t j = 1; j <= m; ++j) {
      const unsigned cost = a[i - 1] == b[j - 1] ? 0 : 1;
      unsigned best = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Swapping two neighbouring characters costs one edit: "form" and "from" are 1 apart, not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, d[i - 2][j - 2] + 1);
      }
      d[i][j] = best;
      rowBest = std::min(rowBest, best);
    }
    // Every cell of a later row is at least the smallest value of the row before it, the swap case
    // included, because d[i][j] never exceeds d[i-1][j-1] + 1. So once a whole row is above the
    // limit, the final distance is too.
    if (rowBest > limit) return limit + 1;
  }
  return d[n][m];
}

// The indexed word closest to `word` (same first letter, at most two edits;
// among equals the most frequent), or empty.
std::string ClosestIndexedWord(const Xapian::Database& database, const std::string& word) {
  const std::vector<unsigned> wanted = CodePoints(word);
  // Words under three code points are not corrected. Three or four code points allow one edit;
  // longer words allow two.
  if (wanted.size() < 3) return {};
  const unsigned limit = wanted.size() <= 4 ? 1 : 2;
  std::string first;
  Xapian::Unicode::append_utf8(first, wanted[0]);
  std::string best;
  unsigned bestDistance = limit + 1;
  Xapian::doccount bestFrequency = 0;
  size_t examined = 0;
  // Only terms that begin with the same first character are scanned, in term order, and the scan
  // stops after kMostTermsExamined terms.
  for (Xapian::TermIterator it = database.allterms_begin(first);
       it != database.allterms_end(first) && examined < kMostTermsExamined; ++it, ++examined) {
    const std::string candidate = *it;
    // A cheap byte-length filter runs before any code-point work. For the 7-byte "recieve" with
    // limit 2, candidates shorter than 3 bytes or longer than 15 bytes are skipped.
    if (candidate.size() + 2 * limit < word.size() || candidate.size() > word.size() + 8) continue;
    const unsigned distance = EditDistance(wanted, CodePoints(candidate), limit);
    // Distance 0 is the word itself, which gives no correction.
    if (distance == 0 || distance > limit) continue;
    const Xapian::doccount frequency = it.get_termfreq();
    // On equal distance the term found in more documents wins. Because the comparison is strict,
    // the first term met in term order wins among equal frequencies.
    if (distance < bestDistance || (distance == bestDistance && frequency > bestFrequency)) {
      best = candidate;
      bestDistance = distance;
      bestFrequency = frequency;
    }
  }
  return best;
}

// Only the uppercase spellings that the parser reads as operators are skipped. A lowercase "and"
// is still looked up and may be corrected.
bool IsOperatorWord(const std::string& word) {
  return word == "AND" || word == "OR" || word == "NOT" || word == "XOR" || word == "NEAR" ||
         word == "ADJ";
}

// The query with every word the index does not know replaced by the closest
// word it does know; empty when nothing was replaced.
std::string SuggestSpelling(const Xapian::Database& database, const Xapian::Stem& stemmer,
                            const std::string& query) {
  std::string corrected;
  bool changed = false;
  Xapian::Utf8Iterator it(query);
  const Xapian::Utf8Iterator end;
  // copiedUpTo marks how much of the original query has already gone into `corrected`. This keeps
  // the spacing, punctuation and operators between words byte for byte.
  size_t copiedUpTo = 0;
  while (it != end) {
    if (!Xapian::Unicode::is_wordchar(*it)) {
      ++it;
      continue;
    }
    const size_t wordStart = it.raw() - query.data();
    std::string word;
    bool suitable = true;
    // Below 0x80 only ASCII digits disqualify a word. From U+2E80 upward, where the CJK ranges
    // begin, every character does.
    while (it != end && Xapian::Unicode::is_wordchar(*it)) {
      // Digits and ideographs (indexed as n-grams) are not spelled.
      if (*it < 0x80 ? (*it >= '0' && *it <= '9') : *it >= 0x2E80) suitable = false;
      Xapian::Unicode::append_utf8(word, *it);
      ++it;
    }
    const size_t wordEnd = it.raw() - query.data();
    // A word followed by '*' is a wildcard and one followed by ':' is a field prefix such as
    // "title:", so neither is corrected.
    if (it != end && (*it == '*' || *it == ':')) suitable = false;
    if (!suitable || IsOperatorWord(word)) continue;
    const std::string lowered = Xapian::Unicode::tolower(word);
    // A word counts as known when it is indexed as written, or when other indexed forms share its
    // stem. Only unknown words go on to the costlier nearest-word scan.
    if (database.term_exists(lowered) || WordForms(database, stemmer, lowered).size() > 1) continue;
    const std::string replacement = ClosestIndexedWord(database, lowered);
    if (replacement.empty()) continue;
    // Example: for "quik brown", if "quik" maps to "quick", `corrected` becomes "quick" and
    // copiedUpTo becomes 4. Later " brown" is appended. The replacement is the lowercased indexed
    // word, so the typed capitals are lost.
    corrected.append(query, copiedUpTo, wordStart - copiedUpTo);
    corrected.append(replacement);
    copiedUpTo = wordEnd;
    changed = true;
  }
  // An empty result means there is no suggestion; the fragment shows its "Did you mean" line only
  // when this is non-empty.
  if (!changed) return {};
  corrected.append(query, copiedUpTo, std::string::npos);
  return corrected;
}

bool IsBlankQuery(const std::string& query) {
  return query.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// Reads an optional '-' and then the leading decimal digits, stopping at the first other
// character. So "" or "abc" gives 0, and "12kB" gives 12.
int64_t ParseInteger(const std::string& text) {
  int64_t value = 0;
  bool negative = false;
  size_t i = 0;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    i = 1;
  }
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

}  // namespace

Result<SearchOutcome> RunSearch(const std::string& indexFolder, const std::string& query,
                                const SearchOptions& options) {
  if (IsBlankQuery(query))
    return Result<SearchOutcome>::Error("The query is empty: type the words to look for.");

  std::error_code error;
  // The error_code overload makes a missing or unreadable folder give false instead of throwing.
  if (!std::filesystem::is_directory(indexFolder, error)) {
    return Result<SearchOutcome>::Error(
        "There is no index to search yet: index your documents first.");
  }
  try {
    Xapian::Database database(indexFolder);
    Xapian::Stem stemmer("english");
    Xapian::QueryParser parser;
    parser.set_database(database);
    parser.set_stemmer(stemmer);
    // The parser produces terms exactly as typed; stemming is applied afterwards by
    // ExpandWordForms, which widens words to their indexed forms.
    parser.set_stemming_strategy(Xapian::QueryParser::STEM_NONE);
    parser.set_default_op(Xapian::Query::OP_AND);
    // A wildcard with more expansions than the limit keeps the 2000 most frequent ones instead of
    // failing.
    parser.set_max_expansion(kWildcardExpansionLimit, Xapian::Query::WILDCARD_LIMIT_MOST_FREQUENT);
    parser.add_prefix("title", std::string(kTitlePrefix));

    Xapian::Query parsed;
    try {
      parsed = parser.parse_query(query, kParserFlags);
    } catch (const Xapian::QueryParserError&) {
      // Unbalanced syntax ("AND" alone, a stray quote): take the words as
      // plain words rather than failing the search.
      parsed = parser.parse_query(query, Xapian::QueryParser::FLAG_CJK_NGRAM);
    }
    // A query made only of punctuation or separators parses to an empty query.
    if (parsed.empty()) {
      return Result<SearchOutcome>::Error(
          "The query has no words to look for: type at least one word.");
    }

    Xapian::Enquire enquire(database);
    enquire.set_query(ExpandWordForms(parsed, database, stemmer));
    // Asking Xapian to check at least maxHits + 1 documents makes the count exact whenever it is
    // within maxHits. Beyond that, matchCount exceeds the number of hits, which lets the fragment
    // add its "Only the first" note.
    const Xapian::MSet matches =
        enquire.get_mset(0, static_cast<Xapian::doccount>(options.maxHits),
                         static_cast<Xapian::doccount>(options.maxHits + 1));

    SearchOutcome outcome;
    outcome.query = query;
    outcome.matchCount = matches.get_matches_estimated();
    // The bounds differ only when Xapian stopped counting early; the summary then begins with
    // "About".
    outcome.countIsEstimate =
        matches.get_matches_lower_bound() != matches.get_matches_upper_bound();
    // The spelling check runs on the raw query text however many hits were found.
    outcome.suggestion = SuggestSpelling(database, stemmer, query);
    outcome.hits.reserve(matches.size());
    for (Xapian::MSetIterator it = matches.begin(); it != matches.end(); ++it) {
      const Xapian::Document document = it.get_document();
      SearchHit hit;
      hit.path = document.get_value(kSlotPath);
      hit.title = document.get_value(kSlotTitle);
      hit.kind = document.get_value(kSlotKind);
      // Size and modification time are stored as decimal text. A missing value reads as 0, so the
      // date then shows the epoch in local time.
      hit.size = static_cast<uint64_t>(ParseInteger(document.get_value(kSlotSize)));
      hit.modifiedNs = ParseInteger(document.get_value(kSlotModifiedNs));
      // detailedCount counts the hits that got a snippet, which tells the fragment where the
      // compact list begins. Matches are wrapped in <mark>, and text that was cut off is marked
      // with U+2026.
      if (outcome.hits.size() < options.detailedHits) {
        hit.snippetHtml =
            matches.snippet(document.get_data(), kSnippetBytes, stemmer,
                            Xapian::MSet::SNIPPET_BACKGROUND_MODEL |
                                Xapian::MSet::SNIPPET_EXHAUSTIVE | Xapian::MSet::SNIPPET_CJK_NGRAM,
                            "<mark>", "</mark>", "\xE2\x80\xA6");
        ++outcome.detailedCount;
      }
      outcome.hits.push_back(std::move(hit));
    }
    return outcome;
  } catch (const Xapian::DatabaseOpeningError& failure) {
    return Result<SearchOutcome>::Error("There is no usable index to search (" + failure.get_msg() +
                                        "): index your documents first.");
  } catch (const Xapian::Error& failure) {
    return Result<SearchOutcome>::Error("The index could not be searched (" +
                                        failure.get_description() +
                                        "); it may be damaged: build a new index.");
  }
}

}  // namespace quillory::engine
