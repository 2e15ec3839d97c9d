#pragma once

class QLineEdit;

// An input method asks the field it types into for the text around the cursor and for the
// selection, and Qt answers with the text in clear even when the field shows only bullets; an
// input method with cloud prediction may send what it is told to its server. This has `field`
// answer every such query as an empty field would: no text, the cursor at its start. The other
// answers (where the cursor is drawn, the font, the hints that the text is hidden) stay Qt's, so
// typing, composing and pasting work as before. Made once per field; what answers is the field's
// child.
// It takes the queries sent as events, as the desktop's input contexts send them. A direct call of
// the field's inputMethodQuery (QInputMethod::queryFocusObject: touch selection handles, and the
// Windows IME's reconversion, which Qt never starts in a field that hides its text) stays Qt's.
void keepTextFromInputMethods(QLineEdit& field);
