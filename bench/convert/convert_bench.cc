// Conversion benchmark: documents per second through the stand-in servers
// (open and save as text through the automation objects, as the converters
// call them), side by side with the command-line converters Recoll uses for
// the same formats (antiword, xls2csv, catppt, unrtf; docx2txt and xlsx2csv
// for OOXML), run the same way (RunCapture, output to a pipe). The OOXML,
// RTF and PowerPoint documents are generated here; .doc, .xls and .ppt are
// the committed fixtures (nothing here writes those formats).
//
//   convert_bench [SOURCE_DIR] [benchmark flags]   (SOURCE_DIR: the source tree)
// Goal: native OOXML at least 5x the rate of docx2txt / xlsx2csv.

#include <benchmark/benchmark.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/env.h"
#include "platform/file_system.h"
#include "servers/rtf_writer.h"
#include "servers/stand_in_servers.h"

namespace quillory {
namespace {

// Sixteen words that Sentence picks from; two entries are written as escaped UTF-8 bytes, so every
// generated document carries non-ASCII text through the converters.
const char* kWords[] = {"meadow",      "harbour",      "lantern", "quarry",  "thistle", "copper",
                        "glacier",     "orchard",      "pylon",   "saffron", "tundra",  "willow",
                        "caf\xC3\xA9", "na\xC3\xAFve", "fjord",   "zephyr"};

// Builds deterministic text from a seed: word i is kWords[(seed * 7 + i * 13) % 16], so the same
// seed always gives the same sentence. For example, seed 2 with 3 words gives indices 14, 11 and
// 8, which is "fjord willow pylon". Every seed used in this file is non-negative, which keeps the
// index within 0..15.
std::string Sentence(int seed, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    // A blank goes before every word but the first, so there is no leading or trailing blank.
    if (i > 0) s.push_back(' ');
    s += kWords[(seed * 7 + i * 13) % 16];
  }
  return s;
}

// Writes an archive with one entry per (name, data) pair. ZIP_TRUNCATE replaces any earlier file
// at path, and ZIP_FL_OVERWRITE lets a repeated name replace its earlier entry.
void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& parts) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : parts) {
    // The source points into data without copying (freep 0). libzip reads it only when zip_close
    // writes the archive, so parts must stay alive until then, which holding it by reference
    // through this call ensures.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
  }
  // The archive reaches the disk here; nothing is written before this call.
  zip_close(archive);
}

// kRel is the base that Rels appends each relationship type to; kPkg is the namespace of the
// relationships part itself.
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kPkg = "http://schemas.openxmlformats.org/package/2006/relationships";

// Builds a relationships part from (Id, type, Target) triples, appending the type to kRel after a
// slash. For example, {"rId1", "officeDocument", "word/document.xml"} gives
// Type=".../relationships/officeDocument".
std::string Rels(const std::vector<std::array<std::string, 3>>& items) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + kPkg + "\">";
  for (const auto& [id, type, target] : items) {
    out += "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/" + type + "\" Target=\"" + target +
           "\"/>";
  }
  return out + "</Relationships>";
}

// About 40 KB of text in 300 paragraphs and a table.
void WriteDocx(const std::string& path) {
  std::string body;
  // Each of the 300 paragraphs has a bold run of 4 words and a plain run of 14 words. The plain
  // run starts with a blank, which xml:space="preserve" keeps so the two runs do not merge.
  for (int p = 0; p < 300; ++p) {
    body += "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>" + Sentence(p, 4) +
            "</w:t></w:r><w:r><w:t xml:space=\"preserve\"> " + Sentence(p + 1, 14) +
            "</w:t></w:r></w:p>";
  }
  body += "<w:tbl>";
  // Builds a 20 x 4 table of two-word cells; seed r + c repeats text along diagonals, so cells (1,
  // 2) and (2, 1) hold the same words.
  for (int r = 0; r < 20; ++r) {
    body += "<w:tr>";
    for (int c = 0; c < 4; ++c)
      body += "<w:tc><w:p><w:r><w:t>" + Sentence(r + c, 2) + "</w:t></w:r></w:p></w:tc>";
    body += "</w:tr>";
  }
  body += "</w:tbl>";
  // Writes three parts: content types with an override for the main document, the package
  // relationships pointing at word/document.xml, and the document itself.
  WriteZip(path,
           {{"[Content_Types].xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/word/document.xml\" "
             "ContentType=\"application/"
             "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
            {"_rels/.rels", Rels({{"rId1", "officeDocument", "word/document.xml"}})},
            {"word/document.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
             "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                 body + "</w:body></w:document>"}});
}

// Two sheets of 400 rows x 6 columns: shared strings and numbers.
void WriteXlsx(const std::string& path) {
  std::string strings;
  // Builds 200 shared strings of two words each; a cell of type s holds an index into this list.
  for (int i = 0; i < 200; ++i) strings += "<si><t>" + Sentence(i, 2) + "</t></si>";
  // Builds one worksheet's XML; offset shifts the shared-string indices so the two sheets differ.
  auto sheet = [](int offset) {
    std::string data;
    for (int r = 1; r <= 400; ++r) {
      data += "<row r=\"" + std::to_string(r) + "\">";
      for (int c = 0; c < 6; ++c) {
        // Column letters come from 'A' + c, which holds only for the six columns here (A to F).
        std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r);
        // Even columns (A, C, E) reference shared string (r * 6 + c + offset) % 200; for example,
        // r 1, c 0 gives 6 on the first sheet and 13 on the second. Odd columns hold r * 1.25 + c,
        // which std::to_string prints with six decimals (r 2, c 1 gives 3.500000).
        if (c % 2 == 0) {
          data += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string((r * 6 + c + offset) % 200) +
                  "</v></c>";
        } else {
          data += "<c r=\"" + ref + "\"><v>" + std::to_string(r * 1.25 + c) + "</v></c>";
        }
      }
      data += "</row>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           data + "</sheetData></worksheet>";
  };
  // This is the common prefix of the spreadsheet content types; each Override appends its own
  // suffix.
  const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml";
  // The workbook names its two sheets by rId1 and rId2, which xl/_rels/workbook.xml.rels maps to
  // the worksheet parts; rId3 there links the shared strings.
  WriteZip(path,
           {{"[Content_Types].xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                 ct +
                 ".sheet.main+xml\"/>"
                 "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
                 ct +
                 ".worksheet+xml\"/>"
                 "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" +
                 ct +
                 ".worksheet+xml\"/>"
                 "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" +
                 ct + ".sharedStrings+xml\"/></Types>"},
            {"_rels/.rels", Rels({{"rId1", "officeDocument", "xl/workbook.xml"}})},
            {"xl/workbook.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
             "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
                 kRel +
                 "\"><sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Two\" "
                 "sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels", Rels({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                                 {"rId2", "worksheet", "worksheets/sheet2.xml"},
                                                 {"rId3", "sharedStrings", "sharedStrings.xml"}})},
            {"xl/sharedStrings.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
             "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                 strings + "</sst>"},
            {"xl/worksheets/sheet1.xml", sheet(0)},
            {"xl/worksheets/sheet2.xml", sheet(7)}});
}

// 30 slides with a title, three body paragraphs and notes.
void WritePptx(const std::string& path) {
  // These are the namespaces that every slide and notes part declares: a for text runs, p for
  // presentation elements, r for relationship ids.
  const std::string ns =
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + kRel +
      "\" xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
  // Builds a shape with placeholder ph and one paragraph of one run per entry in paragraphs; every
  // shape gets the same id and name.
  auto shape = [](const std::string& ph, const std::vector<std::string>& paragraphs) {
    std::string out = "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + ph +
                      "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>";
    for (const std::string& p : paragraphs) out += "<a:p><a:r><a:t>" + p + "</a:t></a:r></a:p>";
    return out + "</p:txBody></p:sp>";
  };
  std::vector<std::pair<std::string, std::string>> parts;
  std::string ids;
  std::vector<std::array<std::string, 3>> presentationRels;
  // For each slide n from 1 to 30, adds the slide, its relationships part linking it to its notes,
  // and the notes part; ids and presentationRels collect the slide list entries.
  for (int s = 1; s <= 30; ++s) {
    const std::string n = std::to_string(s);
    parts.push_back({"ppt/slides/slide" + n + ".xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:sld " + ns +
                         "><p:cSld><p:spTree>" + shape("<p:ph type=\"title\"/>", {Sentence(s, 4)}) +
                         shape("<p:ph idx=\"1\"/>",
                               {Sentence(s, 12), Sentence(s + 1, 12), Sentence(s + 2, 12)}) +
                         "</p:spTree></p:cSld></p:sld>"});
    parts.push_back({"ppt/slides/_rels/slide" + n + ".xml.rels",
                     Rels({{"rId1", "notesSlide", "../notesSlides/notesSlide" + n + ".xml"}})});
    parts.push_back({"ppt/notesSlides/notesSlide" + n + ".xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:notes " + ns +
                         "><p:cSld><p:spTree>" +
                         shape("<p:ph type=\"body\" idx=\"1\"/>", {Sentence(s + 3, 20)}) +
                         "</p:spTree></p:cSld></p:notes>"});
    // Slide list ids run from 257 to 286 and refer to rId1 to rId30, the same ids that
    // presentationRels gives the slides.
    ids += "<p:sldId id=\"" + std::to_string(256 + s) + "\" r:id=\"rId" + n + "\"/>";
    presentationRels.push_back({"rId" + n, "slide", "slides/slide" + n + ".xml"});
  }
  // The presentation, its relationships and the package relationships are added after the loop,
  // once every slide id is known.
  parts.push_back(
      {"ppt/presentation.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:presentation " + ns +
                                   "><p:sldIdLst>" + ids + "</p:sldIdLst></p:presentation>"});
  parts.push_back({"ppt/_rels/presentation.xml.rels", Rels(presentationRels)});
  parts.push_back({"_rels/.rels", Rels({{"rId1", "officeDocument", "ppt/presentation.xml"}})});
  parts.push_back({"[Content_Types].xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"});
  WriteZip(path, parts);
}

// An RTF document of about 40 KB: what PowerPoint's outline or a small
// report looks like, with accented letters as \uN escapes.
void WriteRtf(const std::string& path) {
  // Builds 30 sections, each with a four-word title and ten 14-word paragraphs; seed s * 10 + p
  // gives paragraphs 0 to 299 a distinct seed each.
  std::vector<SlideText> sections(30);
  for (int s = 0; s < 30; ++s) {
    sections[s].title = Sentence(s, 4);
    for (int p = 0; p < 10; ++p) sections[s].body.push_back(Sentence(s * 10 + p, 14));
  }
  // WriteRtfDocument builds the text from the sections, and WriteWholeFile puts it at path.
  WriteWholeFile(path, WriteRtfDocument(sections));
}

// Returns v.ByRef(); ConvertWithWord passes every argument through it.
Variant Ref(Variant v) { return v.ByRef(); }

struct Setup {
  std::string folder;
  CAutomationRegistry registry;
};

// A function-local static, so main and every benchmark body see the same Setup.
Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// The application object and its collection are made once, outside the timed loop, and reused by
// every iteration. ConvertWithExcel and ConvertWithPowerPoint instead create a new application per
// iteration.
void ConvertWithWord(benchmark::State& state, std::string path) {
  CDispatchDriver word(TheSetup().registry.Create("Word.Application").object);
  CDispatchDriver documents(word.GetProperty(6).object);
  const std::string target = TheSetup().folder + "/word.txt";
  // One by-reference value, passed in four of the twelve argument slots below.
  const Variant password = Ref(Variant::Bstr("~5^3=9~"));
  for (auto _ : state) {
    // Method 15 of the collection takes twelve by-reference arguments and returns the document
    // object. Method 102 is then passed target, and 1105 is called last, on every pass.
    CDispatchDriver document(
        documents
            .InvokeMethod(15, {Ref(Variant::Bstr(path)), Ref(Variant::Missing()),
                               Ref(Variant::I2(1)), Ref(Variant::Missing()), password, password,
                               Ref(Variant::Missing()), password, password, Ref(Variant::Missing()),
                               Ref(Variant::Missing()), Ref(Variant::Missing())})
            .object);
    document.InvokeMethod(102, {Ref(Variant::Bstr(target)), Ref(Variant::I4(2))});
    document.InvokeMethod(1105, {});
  }
  // There is one document per iteration, so items_per_second is documents per second.
  state.SetItemsProcessed(state.iterations());
  // Reports the size of the last file written to target, or the default FileStatus's size when
  // target is missing.
  state.counters["text_bytes"] =
      static_cast<double>(GetFileStatus(target).value_or(FileStatus{}).size);
}

void ConvertWithExcel(benchmark::State& state, std::string path) {
  // Each sheet i is written to target + i, so the files are sheet.1, sheet.2 and so on.
  const std::string target = TheSetup().folder + "/sheet.";
  for (auto _ : state) {
    CDispatchDriver excel(TheSetup().registry.Create("Excel.Application").object);
    CDispatchDriver workbooks(excel.GetProperty(572).object);
    CDispatchDriver workbook(workbooks.InvokeMethod(1923, {Variant::Bstr(path)}).object);
    CDispatchDriver sheets(workbook.GetProperty(494).object);
    // Sheets are numbered from 1 to count, the value of property 118.
    int32_t count = sheets.GetProperty(118).intValue;
    for (int32_t i = 1; i <= count; ++i) {
      CDispatchDriver sheet(sheets.InvokeMethod(170, {Variant::I4(i)}).object);
      sheet.InvokeMethod(1925, {Variant::Bstr(target + std::to_string(i)), Variant::I4(21)});
    }
    // Method 302 on the application ends the pass; the next iteration creates a new application.
    excel.InvokeMethod(302, {});
  }
  state.SetItemsProcessed(state.iterations());
}

void ConvertWithPowerPoint(benchmark::State& state, std::string path) {
  // outline.rtf is rewritten on every pass, and text_bytes reports its size after the last one.
  const std::string target = TheSetup().folder + "/outline.rtf";
  for (auto _ : state) {
    CDispatchDriver powerPoint(TheSetup().registry.Create("Powerpoint.Application").object);
    CDispatchDriver presentations(powerPoint.GetProperty(2001).object);
    CDispatchDriver presentation(presentations.InvokeMethod(2004, {Variant::Bstr(path)}).object);
    presentation.InvokeMethod(2036, {Variant::Bstr(target), Variant::I4(6), Variant::I4(0)});
    powerPoint.InvokeMethod(2021, {});
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["text_bytes"] =
      static_cast<double>(GetFileStatus(target).value_or(FileStatus{}).size);
}

// Times one run of a command-line tool per iteration, with its output captured into memory rather
// than written to a file.
void RunTool(benchmark::State& state, std::vector<std::string> arguments) {
  LaunchRequest request;
  request.arguments = std::move(arguments);
  size_t printed = 0;
  for (auto _ : state) {
    Result<CaptureResult> run = DefaultEnv().RunCapture(request, 60000, 64u << 20);
    // A failed launch or a non-zero exit ends the benchmark: SkipWithError marks the run as
    // errored, and the break leaves the loop, as Google Benchmark needs after skipping.
    // CRatioReporter ignores errored runs, so the table shows - for that tool.
    if (!run.ok() || run->exitCode != 0) {
      state.SkipWithError(("tool failed: " + request.arguments[0]).c_str());
      break;
    }
    // Only the last run's output size is kept for text_bytes.
    printed = run->output.size();
  }
  state.SetItemsProcessed(state.iterations());
  // catppt prints nothing for many real files: the rate alone would flatter it.
  state.counters["text_bytes"] = static_cast<double>(printed);
}

// Looks only in /usr/bin and /usr/local/bin, so a tool installed elsewhere counts as absent and
// gets neither a benchmark nor a table rate.
bool Installed(const std::string& program) {
  return FileExists("/usr/bin/" + program) || FileExists("/usr/local/bin/" + program);
}

// Collects documents per second by benchmark name for the ratio table.
class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Prints as the console reporter does, then keeps items_per_second for each run without an error
  // under its function name, such as "servers/docx" or "tool/docx/docx2txt". A later run with the
  // same name replaces the earlier rate.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end() && !run.error_occurred) {
        m_rates[run.run_name.function_name] = it->second;
      }
    }
  }
  // Returns 0 for a name never recorded: one filtered out, skipped with an error, or never
  // registered.
  double Rate(const std::string& name) const {
    auto it = m_rates.find(name);
    return it == m_rates.end() ? 0 : it->second;
  }

 private:
  // Documents per second, keyed by benchmark name.
  std::map<std::string, double> m_rates;
};

}  // namespace
}  // namespace quillory

int main(int argc, char** argv) {
  using namespace quillory;
  // The source tree defaults to the current directory.
  std::string source = ".";
  // A first argument not starting with '-' is the source tree. It is shifted out of argv so that
  // benchmark::Initialize sees only its own flags; for example, "convert_bench src
  // --benchmark_filter=doc" leaves the flag in argv[1] and argc at 2.
  if (argc > 1 && argv[1][0] != '-') {
    source = argv[1];
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  const std::string fixtures = source + "/tests/data/convert/";
  // Only sample.doc is checked before anything runs.
  if (!FileExists(fixtures + "sample.doc")) {
    std::fprintf(stderr, "usage: %s SOURCE_DIR [benchmark flags]\n", argv[0]);
    return 2;
  }
  // mkdtemp replaces the XXXXXX in place, so the template must be a writable array, not a string
  // literal.
  char folderTemplate[] = "/tmp/convert-bench-XXXXXX";
  Setup& setup = TheSetup();
  setup.folder = mkdtemp(folderTemplate);
  // The servers must be registered before the first benchmark calls registry.Create.
  RegisterStandInServers(setup.registry, DefaultEnv());
  const std::string docx = setup.folder + "/bench.docx";
  const std::string xlsx = setup.folder + "/bench.xlsx";
  const std::string pptx = setup.folder + "/bench.pptx";
  const std::string rtf = setup.folder + "/bench.rtf";
  // Generated documents go into the temporary folder, while the .doc, .xls and .ppt inputs are
  // read from the fixtures.
  WriteDocx(docx);
  WriteXlsx(xlsx);
  WritePptx(pptx);
  WriteRtf(rtf);
  const std::string doc = fixtures + "sample.doc";
  const std::string xls = fixtures + "sample.xls";
  const std::string ppt = fixtures + "sample.ppt";

  // Describes one format: our converter, the tool to compare it with (empty for none), and the
  // tool's arguments, the first being the program name.
  struct Pair {
    std::string format;
    std::function<void(benchmark::State&)> ours;
    std::string tool;
    std::vector<std::string> toolArguments;
  };
  // The lambdas capture the paths by value. pptx has no tool, so it gets only a servers benchmark
  // and a "(none)" row.
  const std::vector<Pair> pairs = {
      {"docx",
       [=](benchmark::State& s) { ConvertWithWord(s, docx); },
       "docx2txt",
       {"docx2txt", docx, "-"}},
      {"xlsx",
       [=](benchmark::State& s) { ConvertWithExcel(s, xlsx); },
       "xlsx2csv",
       {"xlsx2csv", "-a", xlsx}},
      {"pptx", [=](benchmark::State& s) { ConvertWithPowerPoint(s, pptx); }, "", {}},
      {"rtf",
       [=](benchmark::State& s) { ConvertWithWord(s, rtf); },
       "unrtf",
       {"unrtf", "--text", rtf}},
      {"doc", [=](benchmark::State& s) { ConvertWithWord(s, doc); }, "antiword", {"antiword", doc}},
      {"xls", [=](benchmark::State& s) { ConvertWithExcel(s, xls); }, "xls2csv", {"xls2csv", xls}},
      {"ppt",
       [=](benchmark::State& s) { ConvertWithPowerPoint(s, ppt); },
       "catppt",
       {"catppt", ppt}},
  };
  for (const Pair& pair : pairs) {
    // UseRealTime bases the rates on wall-clock time, which matters for the tools: their work
    // happens in a child process, outside this process's CPU time.
    benchmark::RegisterBenchmark(("servers/" + pair.format).c_str(), pair.ours)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // A tool benchmark is registered only when the tool is found; its arguments are copied so the
    // lambda holds its own vector.
    if (!pair.tool.empty() && Installed(pair.tool)) {
      auto arguments = pair.toolArguments;
      benchmark::RegisterBenchmark(("tool/" + pair.format + "/" + pair.tool).c_str(),
                                   [arguments](benchmark::State& s) { RunTool(s, arguments); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  // Initialize parses the benchmark flags, such as filters, after registration;
  // RunSpecifiedBenchmarks then runs the matching benchmarks through reporter, which keeps the
  // rates for the table below.
  benchmark::Initialize(&argc, argv);
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-6s %14s %-10s %14s %8s\n", "format", "servers doc/s", "tool", "tool doc/s",
              "ratio");
  // Prints one row per format with the ratio ours / theirs; for example, 250 doc/s against 40
  // doc/s prints 6.2x.
  for (const Pair& pair : pairs) {
    double ours = reporter.Rate("servers/" + pair.format);
    double theirs = pair.tool.empty() ? 0 : reporter.Rate("tool/" + pair.format + "/" + pair.tool);
    // A tool rate of 0 (not installed, failed, filtered out, or no tool) prints - instead of a
    // ratio, which also avoids dividing by zero.
    if (theirs > 0) {
      std::printf("%-6s %14.1f %-10s %14.1f %7.1fx\n", pair.format.c_str(), ours, pair.tool.c_str(),
                  theirs, ours / theirs);
    } else {
      std::printf("%-6s %14.1f %-10s %14s %8s\n", pair.format.c_str(), ours,
                  pair.tool.empty() ? "(none)" : pair.tool.c_str(), "-", "-");
    }
  }
  // Removes the generated documents and every target the servers wrote.
  std::filesystem::remove_all(setup.folder);
  benchmark::Shutdown();
  return 0;
}
