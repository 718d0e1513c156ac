#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Date.h"
#include "platform/WriteOutcome.h"

// One title of the catalogue on its way into MySQL: a row of the titles table (named by
// modMain::mysqlTable). It loads itself by key, UUID or ASIN, saves itself (UPDATE when it has
// a key, INSERT otherwise), and copies its cover image out of the library store. Every statement
// runs on modMain::deliciouslibraryDB; without a connection they raise AbsentObjectError.
//
// The properties carry the titles table's column names; ID is 0 while the title has no row.
// Which property holds which column, and which of them Load reads and Save writes, is the table
// of records/TitleColumns.h.
class MediaItem {
 public:
  MediaItem() = default;
  virtual ~MediaItem() = default;
  MediaItem(const MediaItem&) = default;
  MediaItem(MediaItem&&) = default;
  MediaItem& operator=(const MediaItem&) = default;
  MediaItem& operator=(MediaItem&&) = default;

  std::string ASIN;
  std::string URL;
  std::string Title;
  std::string Director;  // read by Load, never written
  std::string UPC;
  std::string NumberOfItems;
  std::string Categories;
  std::string Features;
  std::string MediumImageURL;
  std::string ListPrice;
  std::string ReleaseDate;
  std::string Publisher;
  std::string Author;
  std::string Rating;
  std::int64_t ID = 0;  // a key as the server holds it, 64-bit keys included
  std::string Comments;
  std::string TheatricalReleaseDate;  // read by Load, never written
  std::string Stars;                  // read by Load, never written
  std::string RunningTime;            // read by Load, never written
  std::string uuid;                   // the title's identifier in the library store
  std::string MediaType;
  std::string SmallImageURL;
  std::string LargeImageURL;
  std::string myInfoLocation;
  std::string systemCreated;  // store seconds since 2001 until Save turns it into date-time text
  std::string myInfoAssociatedURL;
  std::string myInfoCondition;
  std::string myInfoOwner;
  std::string myInfoRating;
  std::string myInfoPlayedOrRead;
  std::string myInfoPurchaseDate;
  std::string myInfoPurchasePrice;
  std::string Description;
  std::string myInfoNotes;
  std::string a_errormessage;  // the server's error text of the last failed Save
  std::string Platform;
  std::string CurrentPrice;
  std::string AmazonUserRating;
  std::string CoverImage;  // the store's key of the cover image

  // Fills the loaded properties from the row whose key is ID; a column the result lacks, a
  // failed query or no row leaves them as they are. A NULL column reads as empty text.
  virtual void Load();
  // As LoadByUUID, by the asin column.
  virtual void LoadByASIN(const std::string& asin);
  // Deletes the row whose key is ID. False, sending nothing, when ID is 0; true otherwise.
  virtual bool Delete();
  // Writes the cover image to <image folder>/<MediaType>/<ID>.jpg (Export to DB). The outcome
  // says why a cover could not be written; it is good when there was no cover to write. A store
  // without its table of covers raises vt::StoreError.
  virtual vt::WriteOutcome CopyImage();
  // Finds the row whose uuid column holds the text, takes its key into ID and loads it. No row:
  // nothing changes; a failed query: ID becomes 0.
  virtual void LoadByUUID(const std::string& storeUuid);
  // UPDATE when ID is not 0, else INSERT and take the new key. False with the server's message
  // (untrimmed) in a_errormessage when the statement fails; false with a_errormessage empty when
  // the server reports a new key below 1.
  virtual bool Save();
  // Writes the cover image to <image folder>/<MediaType>/<uuid>.jpg (Make Script), as CopyImage.
  virtual vt::WriteOutcome CopyImageUUID();
  // Turns an RTF description into plain words.
  virtual void FixDescription();
  // Turns systemCreated (store seconds) into local "YYYY-MM-DD HH:MM:SS" text.
  virtual void GetHumanDate();
  // Hexadecimal references "&#x00c0;" to "&#x00ff;" become their HTML named entities.
  virtual std::string TranslateSpecialChars(const std::string& text);
  // myInfoNotes through TranslateSpecialChars.
  virtual void FixMyNotes();

 private:
  vt::WriteOutcome copyCoverImageTo(const std::string& fileName) const;

  std::optional<vt::Date> testDate;  // the date of the last conversion
};
