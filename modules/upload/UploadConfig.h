#pragma once

#include <QString>

// Tuning of the own-service upload path: the waits for the upload service
// and for one chunk, the retry counts, and the chunk size of the first
// attempt and of each retry. A plain copyable value; the module loads one
// from the settings and every queue and task keeps its own copy.
//
// The setting "UploadConfig_<n>" (n from 0 to 10) is a comma-separated list:
// server response timeout [s], chunk upload timeout [s], create-node
// attempts, attempts per chunk, chunk size [bytes], then up to five chunk
// sizes for retries 1 to 5. Which n is used comes from the user preference
// "UploadConfigIndex" when the caller names none in range.
class UploadConfig
{
public:
    static const int kChunkSizeCount = 6;
    static const int kMaxConfigIndex = 10;

    UploadConfig();

    bool isLoaded() const { return loaded; }
    int currentIndex() const { return configIndex; }

    // "UploadConfig_<n>".
    static QString settingsName(int n);

    // Loads configuration n (another number: the preferred one). Marks the
    // value loaded in any case; true when a setting was parsed. A missing
    // setting, or one with fewer than five elements, changes no field.
    bool loadFromPreferences(int n);

    qint64 serverResponseTimeoutMs;
    qint64 chunkUploadTimeoutMs;
    int createNodeRetryCount;
    // Element 0: the first attempt's size; 1 to 5: the sizes of retries 1 to 5.
    qint64 chunkSizes[kChunkSizeCount];
    int chunkRetryCount; // attempts per chunk, the first included
    int configIndex;
    bool loaded;

private:
    void logValues() const;
};
