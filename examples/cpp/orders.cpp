// Order processing for the shop front end.
#include <string>
#include <vector>

struct Item {
  std::string name;
  int quantity;
  double price;
};

// Sums the order, applying the bulk discount to large quantities.
double orderTotal(const std::vector<Item>& items) {
  double total = 0.0;
  for (const Item& item : items) {
    double line = item.quantity * item.price;
    if (item.quantity >= 10) {
      line *= 0.9;  // bulk discount
    }
    if (line < 0.0) {
      line = 0.0;
    }
    total += line;
  }
  return total;
}

int countItems(const std::vector<Item>& items) {
  int n = 0;
  for (const Item& item : items) n += item.quantity;
  return n;
}
