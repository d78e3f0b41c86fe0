#pragma once
// The stand-in Office automation servers: "Word.Application",
// "Excel.Application" (Application.Version "16.0") and
// "Powerpoint.Application", in-process objects that accept the converters'
// calls (DISPIDs, argument lists, files) and really convert documents:
// OOXML, RTF and .ppt natively, .doc, .xls, WordPerfect and PDF through
// Debian's converter programs, run with a time-out and an output cap.
//
// Each creation makes a new, independent application object; objects are
// used by one thread at a time. A document a server cannot read makes the
// call fail with a server error (kDispEException) whose description says why;
// an unknown DISPID gives kDispEMemberNotFound, a wrong number of arguments
// kDispEBadParamCount, an argument of the wrong type kDispETypeMismatch.

#include <cstdint>
#include <map>
#include <string>

#include "platform/automation.h"
#include "platform/env.h"
#include "servers/zip_archive.h"

namespace quillory {

struct StandInServerOptions {
  // Helper programs (antiword, catdoc, xls2csv, wpd2text, pdftotext).
  int64_t helperTimeoutMs = 60000;
  size_t helperOutputCap = 64u << 20;
  // Helper name -> program to run instead (a path or a name); tests use it.
  std::map<std::string, std::string> programs;
  // Documents larger than this are refused without being read.
  uint64_t maxDocumentBytes = 512ull << 20;
  ZipLimits zipLimits;
};

// Registers the three servers. env must outlive the registry's use of them
// (the servers run helper programs through it).
void RegisterStandInServers(CAutomationRegistry& registry, Env& env);
void RegisterStandInServers(CAutomationRegistry& registry, Env& env,
                            const StandInServerOptions& options);

}  // namespace quillory
