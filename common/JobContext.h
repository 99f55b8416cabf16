#pragma once

namespace Shutterhoard {

class ExceptionFence;
class JobView;
class OverwriteConsent;
class PhotoFiles;
class PoliteRetrieval;
class Retrieval;
class SiteSession;
struct JobRequest;
struct JobSummary;
struct Settings;

// What the parts of one job share: its request, its reports and its retrieval, what it has
// learnt of the site, and the counts it ends with. It lives as long as the job.
struct JobContext
{
    const JobRequest &request;
    const Settings &settings;
    JobView &view;
    PoliteRetrieval &retrieval;
    Retrieval &transfers; // photos go straight to it
    const PhotoFiles &files;
    OverwriteConsent &consent;
    JobSummary &summary;
    const ExceptionFence &fence;
    SiteSession &site;
};

} // namespace Shutterhoard
