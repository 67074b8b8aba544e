#include "browser/views/ui/ResultViews.h"

#include "browser/views/ui/ColumnView.h"
#include "browser/views/ui/PieView.h"
#include "browser/views/ui/TableView.h"

std::vector<ResultView> MakeResultViews(wxWindow* parent, CPelmarisReaderDoc& doc) {
  return {
      {1, new CTableView(parent, &doc)},
      {2, new CPieView(parent, &doc)},
      {3, new CColumnView(parent, &doc)},
  };
}
