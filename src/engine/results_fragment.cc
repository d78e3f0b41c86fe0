#include "engine/results_fragment.h"

#include <time.h>

#include <cstdio>

#include "platform/text_encoding.h"

// Classes of the fragment, for the page templates' style sheet:
//   .q-results   the whole fragment (a <div>)
//   .q-summary   the line with the number of hits and the query (.q-query)
//   .q-spelling  "Did you mean" with the corrected query (.q-suggestion)
//   .q-hits      the ordered list of the best hits; each hit is an <li>.q-hit
//   .q-title     a hit's title, a link to the document
//   .q-path      the document's path
//   .q-meta      modification date (.q-date) and size (.q-size)
//   .q-snippet   text around the matches; matches are <mark> elements
//   .q-more      the further hits, one compact line (<li>) each
//   .q-error     the message when nothing could be searched
//   .q-note      a remark such as "only the first 10000 are listed"

namespace quillory::engine {

namespace {

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DisplayTitle(const SearchHit& hit) {
  const size_t visible = hit.title.find_first_not_of(" \t\r\n");
  return visible == std::string::npos ? FileNameOf(hit.path) : hit.title;
}

std::string FormatDate(int64_t modifiedNs) {
  const time_t seconds = static_cast<time_t>(modifiedNs / 1000000000LL);
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return {};
  char text[32];
  if (strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0) return {};
  return text;
}

std::string FormatSize(uint64_t bytes) {
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.0f KB", bytes / 1024.0);
  } else if (bytes < 1024ULL * 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024));
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", bytes / (1024.0 * 1024 * 1024));
  }
  return text;
}

// Long queries (a pasted page) are shown shortened in the summary.
std::string ShownQuery(std::string_view query) {
  constexpr size_t kLongest = 300;
  if (query.size() <= kLongest) return EscapeHtml(query);
  return EscapeHtml(CutUtf8(query, kLongest)) + "\xE2\x80\xA6";
}

void AppendLink(std::string& out, const SearchHit& hit) {
  out += "<a class=\"q-title\" href=\"";
  out += EscapeHtml(FileUrl(hit.path));
  out += "\">";
  out += EscapeHtml(DisplayTitle(hit));
  out += "</a>";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  const std::string clean = SanitizeUtf8(text);
  std::string out;
  out.reserve(clean.size() + clean.size() / 8);
  for (char c : clean) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string FileUrl(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (char ch : path) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == '!' ||
                       c == '$' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' ||
                       c == ';' || c == '=' || c == ':' || c == '@';
    if (plain) {
      url.push_back(ch);
    } else {
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  return url;
}

std::string FormatResultsFragment(const SearchOutcome& outcome) {
  std::string out;
  out.reserve(4096 + outcome.hits.size() * 300);
  out += "<div class=\"q-results\">\n<p class=\"q-summary\">";
  if (outcome.countIsEstimate) out += "About ";
  out += std::to_string(outcome.matchCount);
  out += outcome.matchCount == 1 ? " document matches " : " documents match ";
  out += "<span class=\"q-query\">";
  out += ShownQuery(outcome.query);
  out += "</span></p>\n";
  if (!outcome.suggestion.empty()) {
    out += "<p class=\"q-spelling\">Did you mean <span class=\"q-suggestion\">";
    out += ShownQuery(outcome.suggestion);
    out += "</span>?</p>\n";
  }

  const size_t detailed = std::min(outcome.detailedCount, outcome.hits.size());
  if (detailed > 0) {
    out += "<ol class=\"q-hits\">\n";
    for (size_t i = 0; i < detailed; ++i) {
      const SearchHit& hit = outcome.hits[i];
      out += "<li class=\"q-hit\">";
      AppendLink(out, hit);
      out += "\n<div class=\"q-path\">";
      out += EscapeHtml(hit.path);
      out += "</div>\n<div class=\"q-meta\"><span class=\"q-date\">";
      out += FormatDate(hit.modifiedNs);
      out += "</span> <span class=\"q-size\">";
      out += FormatSize(hit.size);
      out += "</span></div>\n";
      if (!hit.snippetHtml.empty()) {
        // Xapian's snippet is already escaped text with our <mark> tags.
        out += "<div class=\"q-snippet\">";
        out += hit.snippetHtml;
        out += "</div>\n";
      }
      out += "</li>\n";
    }
    out += "</ol>\n";
  }
  if (outcome.hits.size() > detailed) {
    out += "<div class=\"q-more\">\n<p>";
    out += std::to_string(outcome.hits.size() - detailed);
    out += " more:</p>\n<ol start=\"";
    out += std::to_string(detailed + 1);
    out += "\">\n";
    for (size_t i = detailed; i < outcome.hits.size(); ++i) {
      out += "<li>";
      AppendLink(out, outcome.hits[i]);
      out += " <span class=\"q-path\">";
      out += EscapeHtml(outcome.hits[i].path);
      out += "</span></li>\n";
    }
    out += "</ol>\n</div>\n";
  }
  if (outcome.matchCount > outcome.hits.size()) {
    out += "<p class=\"q-note\">Only the first ";
    out += std::to_string(outcome.hits.size());
    out += " documents are listed; add words to narrow the search.</p>\n";
  }
  out += "</div>\n";
  return out;
}

std::string FormatErrorFragment(std::string_view message, std::string_view query) {
  std::string out = "<div class=\"q-results\">\n<p class=\"q-error\">";
  out += EscapeHtml(message);
  out += "</p>\n";
  if (!query.empty()) {
    out += "<p class=\"q-summary\">Query: <span class=\"q-query\">";
    out += ShownQuery(query);
    out += "</span></p>\n";
  }
  out += "</div>\n";
  return out;
}

}  // namespace quillory::engine
