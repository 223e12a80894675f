#pragma once
#include "library/ImageListing.h"

#include <QString>

#include <functional>
#include <thread>

class QObject;

// Lists a folder's images (ImageListing::listImages) on a thread of its own
// and hands the result to `done` on the thread of `context`, so that a folder
// of many thousand images is listed without holding up the window. The
// destructor waits for the thread; an answer not yet delivered is dropped
// with `context`.
class BackgroundListing {
public:
    BackgroundListing(const QString& folder, QObject* context, std::function<void(ImageListing::FolderImages)> done);
    ~BackgroundListing();
    BackgroundListing(const BackgroundListing&) = delete;
    BackgroundListing& operator=(const BackgroundListing&) = delete;

private:
    std::thread thread_;
};
