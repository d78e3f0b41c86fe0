#include "indexing/unattended_pass.h"

namespace quillory {

void RunUnattendedPass(CPropertySheetIndex& page) {
  page.m_bShowProgress = 0;
  // The register was loaded when the page was built; a new index starts from
  // an empty one.
  if (page.m_bBuildNewIndex) page.m_mapRegister.clear();
  page.m_mapSeen.clear();
  page.RunPassOverRoots(page.m_listRootFolders, page.m_bBuildNewIndex != 0);
}

}  // namespace quillory
