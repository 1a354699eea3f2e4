// Holds trees to the layouts declared in node_kinds.def: every node's
// children must match its kind's layout, and a delimited kind must be that
// group. Run by the grammar tests, the fuzz targets and the round trip over
// real sources; not part of the macro.
#ifndef PINFUT_SYNTAX_LAYOUT_CHECK_H_
#define PINFUT_SYNTAX_LAYOUT_CHECK_H_

#include <memory>
#include <string>

#include "syntax/tree.h"

namespace pinfut {

class LayoutChecker {
 public:
  // Reads the layouts of every kind once.
  LayoutChecker();
  ~LayoutChecker();
  LayoutChecker(const LayoutChecker&) = delete;
  LayoutChecker& operator=(const LayoutChecker&) = delete;

  // Empty when every node under `root` fits its layout; otherwise what the
  // first one that does not fit is, and what its children are.
  std::string check(const Tree& tree, Element root) const;

 private:
  struct Layouts;
  std::unique_ptr<Layouts> layouts_;
};

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_LAYOUT_CHECK_H_
