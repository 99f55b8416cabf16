#pragma once

#include "PhotoList.h"
#include "PhotoSaving.h"

#include <QString>
#include <QStringList>

namespace Shutterhoard {

class JobWindow;
class PhotoFiles;
class Retrieval;
struct Settings;

// One press of Download: checks the request, then, with the window locked, settles the
// gallery address, walks its pages harvesting photo addresses and saves every photo.
class DownloadJob final
{
public:
    static constexpr int AllPagesLimit = 1000;

    DownloadJob(JobWindow &window, Retrieval &retrieval, const PhotoFiles &files,
                const Settings &settings);
    Q_DISABLE_COPY_MOVE(DownloadJob)

    // Returns when the job is over. The window is unlocked again on every way out; an error
    // no phase handles (a page file that cannot be read) passes on after that.
    void run();

private:
    enum class Outcome { Continue, EndJob };

    bool checkRequest();
    bool resolveGalleryAddress();
    bool walkPages();
    void savePhotos();
    Outcome savePhoto(const PhotoPlan &plan);

    void inform(const QString &message);
    bool stopPressed() const;

    JobWindow &m_window;
    Retrieval &m_retrieval;
    const PhotoFiles &m_files;
    const Settings &m_settings;

    bool m_onePage = false;
    int m_pageLimit = AllPagesLimit;
    bool m_tagMode = false;
    QString m_galleryAddress;
    qint64 m_galleryPhotoCount = -1;
    QStringList m_pageLines;
    PhotoList m_photos;
};

} // namespace Shutterhoard
