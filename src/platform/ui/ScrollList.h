#pragma once
// A vertical list of many items shown through a few recycled row nodes. The row builder makes a
// row node once; the binder fills a row for item i whenever a row starts showing a new item.
// Rows that are wholly outside the viewport are hidden. Dragging scrolls, within the limits, and
// a flick keeps going and slows down (real time, so it works with the game clock stopped).
#include <functional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/PointerTarget.h"

namespace platform {

class BoxCollider2D;
class Node;

class ScrollList : public PointerTarget {
 public:
  using RowBuilder = std::function<void(Node& row)>;
  using RowBinder = std::function<void(Node& row, int index)>;

  // The viewport is centred on this node; its hit box follows the size.
  Vec2 viewportSize() const { return viewport_; }
  void SetViewportSize(Vec2 size);
  float rowHeight() const { return rowHeight_; }
  void SetRowHeight(float height);
  float spacing() const { return spacing_; }
  void SetSpacing(float gap);
  void SetRowBuilder(RowBuilder builder);
  void SetRowBinder(RowBinder binder);

  int itemCount() const { return count_; }
  // Every row in view is bound again: the items may have changed.
  void SetItemCount(int count);
  void Refresh();

  // 0 shows the first item at the top; larger values scroll down the list.
  float scrollPosition() const { return scroll_; }
  void SetScrollPosition(float position);
  float maxScrollPosition() const;
  // Item `index` at the top, as far as the limits allow; stops any flick.
  void ScrollTo(int index);

  // Parent of the rows; it moves with the scroll position.
  Node& content();
  int rowNodeCount() const { return static_cast<int>(rows_.size()); }
  // The row showing item `index`, or nullptr when that item is not in view.
  Node* RowNode(int index) const;

  bool isDragging() const { return dragging_; }
  float velocity() const { return velocity_; }
  bool inertia() const { return inertia_; }
  void SetInertia(bool on) { inertia_ = on; }
  // Share of the flick speed left after one second.
  float decelerationRate() const { return deceleration_; }
  void SetDecelerationRate(float rate) { deceleration_ = rate; }

  bool ReceivesDrag() const override { return true; }
  void OnInitializeDrag(const PointerEvent& e) override;
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  struct Row {
    Node* node;
    int index;  // the item it was last bound to; -1 none
  };
  struct Sample {
    double time;
    float scroll;
  };
  void EnsureParts();
  void Layout();
  void Unbind();
  float pitch() const { return rowHeight_ + spacing_; }
  void RecordSample();

  BoxCollider2D* collider_ = nullptr;
  Node* content_ = nullptr;
  RowBuilder builder_;
  RowBinder binder_;
  std::vector<Row> rows_;
  Vec2 viewport_{0, 0};
  float rowHeight_ = 0;
  float spacing_ = 0;
  int count_ = 0;
  float scroll_ = 0;
  bool dragging_ = false;
  bool inertia_ = true;
  float velocity_ = 0;
  float deceleration_ = 0.135f;
  std::vector<Sample> samples_;
};

}  // namespace platform
