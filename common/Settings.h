#pragma once

#include <QString>

namespace Shutterhoard {

// The build's settings, handed to the window and the job by their creator.
struct Settings
{
    QString sitePrefix;      // every accepted gallery address starts with it
    QString examplePrefix;   // shown in the address help message only
    QString homepageUrl;     // opened by the homepage link
    QString homepageCaption; // the homepage link's text
    QString apiEndpoint;     // where every call of the site's API goes, never a page's word
    QString shortPrefix;     // the site's short links start with it; empty: none are taken
    QString photoHostPrefix; // a photo's image address starts with it; empty: none are taken

    static Settings fromBuild();
};

} // namespace Shutterhoard
