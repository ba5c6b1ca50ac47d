#pragma once
// How much of a long text a box lays out. The toolkit takes about a second
// per megabyte to lay out one long line, and the window stands still
// meanwhile; a page or an address that a service sends can be that long.

#include <QString>
#include <string_view>

namespace kavoro {

// More than a box ever shows at once, and quick to lay out.
inline constexpr qsizetype kShownTextLimit = 16 * 1024;

bool IsTooLongToShow(const QString& text);

// The text itself when it is short enough, otherwise its start followed by
// "…", so that the cut shows.
QString ShownPart(const QString& text);

// The same for a GBK text with CR LF line breaks, shown with LF: only the
// start of a long text is converted.
QString ShownPartOfGbk(std::string_view gbk);

}  // namespace kavoro
