#pragma once
// Test helpers that read a written PDF back through the poppler command-line tools.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pdf_tools {

// Standard output of a shell command.
inline std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// True when pdfinfo, pdffonts and pdftotext can be run.
inline bool available() {
  return std::system("pdfinfo -v >/dev/null 2>&1") == 0 && std::system("pdftotext -v >/dev/null 2>&1") == 0 &&
         std::system("pdffonts -v >/dev/null 2>&1") == 0;
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// pdfinfo's fields by name ("Pages", "Title", ...).
inline std::map<std::string, std::string> info(const std::filesystem::path& pdf) {
  std::map<std::string, std::string> fields;
  const std::string text = run("pdfinfo " + quoted(pdf) + " 2>&1");
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = text.substr(pos, eol - pos);
    if (auto colon = line.find(':'); colon != std::string::npos) {
      std::size_t v = line.find_first_not_of(' ', colon + 1);
      fields[line.substr(0, colon)] = v == std::string::npos ? "" : line.substr(v);
    }
    pos = eol + 1;
  }
  return fields;
}

// The text of each page, in reading order.
inline std::vector<std::string> pages(const std::filesystem::path& pdf) {
  const std::string text = run("pdftotext -enc UTF-8 " + quoted(pdf) + " - 2>/dev/null");
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (std::size_t ff; (ff = text.find('\f', pos)) != std::string::npos; pos = ff + 1)
    out.push_back(text.substr(pos, ff - pos));
  return out;
}

struct Word {
  int page;               // from 0
  double x0, y0, x1, y1;  // points from the top-left corner of the page
  std::string text;
};

// Every word with its box (pdftotext -bbox), characters of mark-up decoded.
inline std::vector<Word> words(const std::filesystem::path& pdf) {
  const std::string html = run("pdftotext -enc UTF-8 -bbox " + quoted(pdf) + " - 2>/dev/null");
  std::vector<Word> out;
  int page = -1;
  auto attr = [](const std::string& tag, const char* name) {
    const std::string key = std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    return at == std::string::npos ? 0.0 : std::atof(tag.c_str() + at + key.size());
  };
  auto decode = [](const std::string& s) {
    const std::pair<std::string_view, char> refs[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
      bool done = false;
      for (const auto& [ref, c] : refs) {
        if (s.compare(i, ref.size(), ref) == 0) {
          out += c;
          i += ref.size();
          done = true;
          break;
        }
      }
      if (!done) out += s[i++];
    }
    return out;
  };
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string::npos) {
    const std::size_t end = html.find('>', pos);
    const std::string tag = html.substr(pos, end - pos + 1);
    if (tag.rfind("<page ", 0) == 0) ++page;
    if (tag.rfind("<word ", 0) == 0) {
      const std::size_t close = html.find("</word>", end);
      out.push_back({page, attr(tag, "xMin"), attr(tag, "yMin"), attr(tag, "xMax"), attr(tag, "yMax"),
                     decode(html.substr(end + 1, close - end - 1))});
    }
    pos = end + 1;
  }
  return out;
}

// A line of text as it stands on the page: the words whose middles lie level, left to right.
struct Line {
  int page;
  double x0, y0, x1, y1;
  std::string text;
};

// The lines of every page, top to bottom (pdftotext's own order follows its guess of columns and
// blocks, which scatters the cells of a table).
inline std::vector<Line> lines(const std::vector<Word>& words) {
  std::vector<Word> sorted = words;
  auto mid = [](const auto& w) { return (w.y0 + w.y1) / 2; };
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const Word& a, const Word& b) { return a.page != b.page ? a.page < b.page : mid(a) < mid(b); });
  std::vector<Line> out;
  std::vector<Word> row;
  auto flush = [&] {
    if (row.empty()) return;
    std::stable_sort(row.begin(), row.end(), [](const Word& a, const Word& b) { return a.x0 < b.x0; });
    Line l{row[0].page, row[0].x0, row[0].y0, row[0].x1, row[0].y1, ""};
    for (const Word& w : row) {
      l.text += (l.text.empty() ? "" : " ") + w.text;
      l.x0 = std::min(l.x0, w.x0);
      l.x1 = std::max(l.x1, w.x1);
      l.y0 = std::min(l.y0, w.y0);
      l.y1 = std::max(l.y1, w.y1);
    }
    out.push_back(l);
    row.clear();
  };
  for (const Word& w : sorted) {
    if (!row.empty() && (w.page != row[0].page || std::abs(mid(w) - mid(row[0])) > 1.5)) flush();
    row.push_back(w);
  }
  flush();
  return out;
}

inline std::vector<Line> lines(const std::filesystem::path& pdf) { return lines(words(pdf)); }

// pdffonts' rows: name, type, encoding, embedded, subset.
struct FontRow {
  std::string name, type;
  bool embedded, subset;
};
inline std::vector<FontRow> fonts(const std::filesystem::path& pdf) {
  const std::string text = run("pdffonts " + quoted(pdf) + " 2>/dev/null");
  std::vector<FontRow> out;
  std::size_t pos = text.find("---");
  pos = text.find('\n', pos);
  while (pos != std::string::npos && pos + 1 < text.size()) {
    std::size_t eol = text.find('\n', pos + 1);
    const std::string line = text.substr(pos + 1, eol == std::string::npos ? std::string::npos : eol - pos - 1);
    pos = eol;
    if (line.size() < 60) continue;
    // Columns: name (37), type (18), encoding (17), emb, sub, uni, object ID
    std::vector<std::string> cols;
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      std::size_t j = line.find(' ', i);
      if (j == std::string::npos) j = line.size();
      cols.push_back(line.substr(i, j - i));
      i = j;
    }
    if (cols.size() < 7) continue;
    const std::size_t n = cols.size();
    std::string type;
    for (std::size_t k = 1; k < n - 6; ++k) type += (type.empty() ? "" : " ") + cols[k];
    out.push_back({cols[0], type, cols[n - 5] == "yes", cols[n - 4] == "yes"});
  }
  return out;
}

}  // namespace pdf_tools
