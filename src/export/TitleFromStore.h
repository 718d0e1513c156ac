#pragma once

#include <string>

#include "records/MediaItem.h"
#include "records/QueryResult.h"
#include "records/TitleColumns.h"

// A title as both export runs read it from the library store: a row of the titles query of one
// media type, with the title's description.
namespace vt::store {

// The Amazon description of the title on the current row of the titles query: the first
// matching rich-text row's HTML. Empty text when the row's cache entry is empty (the store is
// not asked then) or the store holds no such text.
std::string descriptionOf(const QueryResult& titleRow);

// Fills the title from the current row of the titles query of the media type, description
// included (titles::copyStoreRow says how each column is filled).
void readTitle(MediaItem& title, const QueryResult& row, const std::string& mediaType,
               titles::LineFeeds lineFeeds);

}  // namespace vt::store
