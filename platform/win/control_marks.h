// Marks on controls: a control, or an item of a list box, that stands for something in
// use (a key that is bound) is shown in bold with a small dot at its right-hand end, and
// says so in its accessible description, so that what is free can be told at a glance
// and by assistive tools alike. (A button's dot sits in its top right-hand corner.)
#pragma once

#include <QStyledItemDelegate>

#include "platform/win/win_defs.h"

class QPainter;
class QRect;

namespace quarvel::platform::win {

// Marks (or unmarks) a push button. `description` (null: none) becomes its accessible
// description.
pm::BOOL MarkControl(pm::HWND control, pm::BOOL marked, const char* description);
// The same for item `item` of a list box.
pm::BOOL MarkListItem(pm::HWND list, pm::USHORT item, pm::BOOL marked, const char* description);
// Whether the control, or the list box's item, is marked.
bool IsMarked(pm::HWND control);
bool IsItemMarked(pm::HWND list, pm::USHORT item);

// Draws the dot of a mark in `area`: at its right-hand end, in the middle (a list item), or
// in its top right-hand corner (a button, whose label may fill its middle).
enum class MarkPlace { kRightEnd, kTopRightCorner };
void DrawMarkDot(QPainter& painter, const QRect& area, const QColor& colour, MarkPlace place);

// Paints list items as the default delegate does, with the dot on marked ones.
class MarkingItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// The item data role that holds whether an item is marked.
inline constexpr int kMarkRole = Qt::UserRole + 0x52;

}  // namespace quarvel::platform::win
