/*
 * Lists the installed browsers in a combo box, each with its key as the item's data, and finds the
 * chosen one again by that key.
 */
#include "SignInChoice.h"

#include <QComboBox>

namespace Shutterhoard {

void fillSignInChoice(QComboBox &choice, const UserFolders &folders)
{
    choice.clear();
    choice.addItem(QStringLiteral("Nobody"));
    for (Browser browser : installedBrowsers(folders))
        choice.addItem(browserTitle(browser), browserKey(browser));
    choice.setCurrentIndex(0);
}

SignInSource chosenSignIn(const QComboBox &choice)
{
    const std::optional<Browser> browser = browserOfKey(choice.currentData().toString());
    // "Nobody" was added without data, so it names no browser.
    if (!browser)
        return {};
    return {SignInSource::Kind::Browser, QString(), *browser};
}

} // namespace Shutterhoard
