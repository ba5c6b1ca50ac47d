#pragma once
// The program's texts (GBK, CR LF line breaks) as a toolkit takes them
// (UTF-8, LF), and back; and how much of a long text a box lays out.

#include <string>
#include <string_view>

#include "runtime/text/text.h"
#include "runtime/window/form.h"

namespace kavoro {

// Whether a control of this kind shows line breaks: multi-line edit boxes
// and labels (a status of more than one line). Single-line boxes and
// buttons keep the bytes of a line break as they are.
bool BreaksLines(const ControlForm& control);

// A text for a control: UTF-8, a byte that is no GBK character U+FFFD; with
// LF for CR LF, a lone CR or LF, where the control breaks lines.
std::string ToControlText(std::string_view gbk, const ControlForm& control);

// A control's text for the program: GBK, "?" for a character GBK cannot
// hold; CR LF for each LF where the control breaks lines. The empty text
// gives the absent text.
Text FromControlText(std::string_view utf8, const ControlForm& control);

// CR LF becomes LF; a lone CR stays. And back.
std::string CrLfToLf(std::string_view text);
std::string LfToCrLf(std::string_view text);

// The toolkit takes about a second per megabyte to lay out one long line,
// and the window stands still meanwhile; a page or an address that a
// service sends can be that long. A box lays out at most this many
// characters of a text.
inline constexpr std::size_t kShownTextLimit = 16 * 1024;

bool IsTooLongToShow(std::string_view utf8);

// The text itself when it is short enough, otherwise its first
// kShownTextLimit characters followed by "…", so that the cut shows.
std::string ShownPart(std::string_view utf8);

// The same for a GBK text with CR LF breaks, shown with LF: only the start
// of a long text is converted.
std::string ShownPartOfGbk(std::string_view gbk);

}  // namespace kavoro
