#pragma once

#include "SignInSources.h"

class QComboBox;

namespace Shutterhoard {

// "Sign in with": "Nobody", chosen at start, then the browsers found in the user's folders.
void fillSignInChoice(QComboBox &choice, const UserFolders &folders);

// The source the choice names: nobody's, or the browser's profile it starts with.
SignInSource chosenSignIn(const QComboBox &choice);

} // namespace Shutterhoard
