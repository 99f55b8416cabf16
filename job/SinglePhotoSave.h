#pragma once

#include "GalleryIdentity.h"
#include "JobPart.h"
#include "PhotoDetails.h"
#include "PhotoList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Shutterhoard {

class ApiListing;
class PhotoSaver;
struct HarvestedPage;
struct JobContext;

// A single photo's page: the photo alone, at the sizes its model or the site's API gives, with
// the details the API tells of it where they are wanted.
class SinglePhotoSave final : public JobPart
{
    Q_OBJECT

public:
    using Ended = std::function<void(End)>;

    SinglePhotoSave(JobContext &job, GalleryIdentity photo, QString address, Ended ended,
                    QObject *parent = nullptr);
    ~SinglePhotoSave() override;
    Q_DISABLE_COPY_MOVE(SinglePhotoSave)

    // page: the photo page's lines when the job has read them already.
    void start(std::optional<QStringList> page);
    void cancel() override;

private:
    void pageHarvested(const HarvestedPage &page);
    void sizesListed(std::optional<ListedPhoto> sizes);
    void askDetails();
    void save();
    // Takes the photo of the address from the list, where it is there.
    void takeFrom(const PhotoList &shown, bool listed);
    // Takes the listed photo, as what the page's view says it is where it says so.
    void take(ListedPhoto photo);

    JobContext &m_job;
    const GalleryIdentity m_photo;
    const QString m_address;
    const Ended m_ended;
    PhotoList m_shown; // what the page shows around it
    PhotoList m_photos;
    std::optional<ListedMedia> m_viewedMedia; // the page's word on what the photo is
    DetailsBook m_details;
    ApiListing *m_api = nullptr;
    std::unique_ptr<PhotoSaver> m_saver;
};

} // namespace Shutterhoard
