#pragma once

#include <QString>

namespace darvel::registration {

// The subject's fields a clinician types, in the registration panel and the test window.
enum class Field { Code, FirstName, LastName, Sex, Age, Marital, Education, Date, Time };

// The most characters a box takes for a field. No clinic reaches them with a real name, code
// or education, and every such value stays a short string of the .sav file (at most 255 bytes
// in UTF-8, three bytes to a letter at worst), which R's foreign and PSPP read.
int maxLength(Field field);

// What the store keeps of a typed text: one line (base::asOneLine), without blanks around it.
QString storedText(const QString& typed);

// A stored value as a window or a page shows it: whole when a box could have taken it, else cut
// at the field's limit and ended with "…" (a value stored before the limits, or by hand).
QString shownText(Field field, const QString& stored);

// Whether a field the panel requires is left empty: no characters, or blanks alone.
bool isBlank(const QString& typed);
// The notice that asks for a required field left blank ("نام آزمودني را وارد کنيد"); empty for
// the date and the time, which are not required.
QString blankNotice(Field field);

} // namespace darvel::registration
