// The fields that take a key word: at most six characters, each echoed as "*". The window's four
// fields and the confirmation's four are made alike here.
#pragma once

class QLineEdit;

namespace tessel {

/// Makes edit a key word field: limited to the component's part length, masked with "*", and
/// deaf to drops (a file dropped on the window opens it rather than pasting its name).
void makeKeyField(QLineEdit* edit);

} // namespace tessel
