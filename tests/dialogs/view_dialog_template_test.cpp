// The view dialog over a template without its list: it says which control is missing and
// ends, rather than showing an empty window.
#include "hook/dialogs/view_dialog.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quarvel::dialogs::testing {
namespace {

TEST_F(DialogTest, AViewTemplateWithoutItsListIsReportedAndCloses) {
  Open(&ViewDlg, TestModule(), kViewDialogTemplate);
  pm::ULONG result = 99;
  ASSERT_TRUE(Dismissed(&result));
  EXPECT_EQ(result, 0u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "The list of keys cannot be shown: control 433 is missing.");
  EXPECT_EQ(Boxes()[0].caption, String(4001));
  EXPECT_EQ(Boxes()[0].style, pm::MB_OK | pm::MB_ERROR);
}

}  // namespace
}  // namespace quarvel::dialogs::testing
