/*
 * Fills a title from one row of the titles query. Its description comes from a second query keyed
 * by the row's cache-entry column, and only when that key is not empty.
 */
#include "export/TitleFromStore.h"

#include "export/StoreQueries.h"

namespace vt::store {

std::string descriptionOf(const QueryResult& titleRow) {
  const std::string cacheEntry = titleRow.text("ZAMAZONPERCOUNTRYCACHEENTRY1");
  if (cacheEntry.empty()) {
    return std::string();
  }
  auto found = select(kDescription, {cacheEntry});
  return found->atEnd() ? std::string() : found->text("ZHTMLSTRING");
}

void readTitle(MediaItem& title, const QueryResult& row, const std::string& mediaType,
               titles::LineFeeds lineFeeds) {
  titles::copyStoreRow(title, row, mediaType, descriptionOf(row), lineFeeds);
}

}  // namespace vt::store
