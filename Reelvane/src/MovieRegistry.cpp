#include "MovieRegistry.h"

#include <mutex>
#include <new>

// The registry: a singly linked list of nodes in the order of registration.
// It is used from the program's GUI thread and from its export thread, so
// every walk and change happens under one lock.

extern "C" {
QTPMovieNode* firstc = nullptr;
QTPMovieNode* currentc = nullptr;
QTPMovieNode* newc = nullptr;
}

namespace
{
std::mutex gRegistryLock;
int32_t gIssued = 0;

// Walks from the head to the first node with the handle; the cursor stays
// where the walk stopped. Call with the lock held.
QTPMovieNode* findNode(int32_t movie)
{
    for (currentc = firstc; currentc; currentc = currentc->next) {
        if (currentc->handle == movie)
            return currentc;
    }
    return nullptr;
}

// Unlinks the first node holding the controller and returns it. Call with the
// lock held.
QTPMovieNode* unlinkNode(QTKitCall* controller)
{
    QTPMovieNode* previous = nullptr;
    for (currentc = firstc; currentc; previous = currentc, currentc = currentc->next) {
        if (currentc->controller == controller) {
            QTPMovieNode* node = currentc;
            if (previous)
                previous->next = node->next;
            else
                firstc = node->next;
            if (newc == node)
                newc = nullptr;
            currentc = previous;
            return node;
        }
    }
    return nullptr;
}
} // namespace

namespace reelvane
{

QTKitCall* acquireMovie(int32_t movie)
{
    std::lock_guard<std::mutex> lock(gRegistryLock);
    QTPMovieNode* node = findNode(movie);
    if (!node || !node->controller)
        return nullptr;
    node->controller->retain();
    return node->controller;
}

QTKitCall* detachMovie(int32_t movie)
{
    std::lock_guard<std::mutex> lock(gRegistryLock);
    QTPMovieNode* node = findNode(movie);
    if (!node || !node->controller)
        return nullptr;
    QTKitCall* controller = node->controller;
    delete unlinkNode(controller);
    return controller;
}

} // namespace reelvane

extern "C" {

int32_t AddMovie(QTKitCall* controller)
{
    auto* node = new (std::nothrow) QTPMovieNode{0, controller, nullptr};
    if (!node)
        return 0;
    std::lock_guard<std::mutex> lock(gRegistryLock);
    if (!firstc) {
        firstc = node;
    } else {
        for (currentc = firstc; currentc->next; currentc = currentc->next) {
        }
        currentc->next = node;
    }
    node->handle = ++gIssued;
    currentc = newc = node;
    return node->handle;
}

QTKitCall* FindMovie(int32_t movie)
{
    std::lock_guard<std::mutex> lock(gRegistryLock);
    QTPMovieNode* node = findNode(movie);
    return node ? node->controller : nullptr;
}

int32_t FindMovieNumber(QTKitCall* controller)
{
    std::lock_guard<std::mutex> lock(gRegistryLock);
    for (currentc = firstc; currentc; currentc = currentc->next) {
        if (currentc->controller == controller)
            return currentc->handle;
    }
    return 0;
}

void DeleteMovie(QTKitCall* controller)
{
    QTPMovieNode* node;
    {
        std::lock_guard<std::mutex> lock(gRegistryLock);
        node = unlinkNode(controller);
    }
    if (!node)
        return;
    if (node->controller)
        node->controller->release();
    delete node;
}

void* DeleteAllMovies(void)
{
    QTPMovieNode* node;
    {
        std::lock_guard<std::mutex> lock(gRegistryLock);
        node = firstc;
        firstc = currentc = newc = nullptr;
    }
    while (node) {
        QTPMovieNode* next = node->next;
        if (node->controller)
            node->controller->release();
        delete node;
        node = next;
    }
    return nullptr;
}

int32_t GetNumberOfMovies(void)
{
    std::lock_guard<std::mutex> lock(gRegistryLock);
    return gIssued;
}

} // extern "C"
