// Invoices reuse the order arithmetic (copied from orders.cpp, then reformatted).
#include <string>
#include <vector>

struct Item {
  std::string name;
  int quantity;
  double price;
};

/* The total of one invoice. */
double invoiceTotal(const std::vector<Item>& items)
{
    double total = 0.0;
    for (const Item& item : items) {
        double line = item.quantity * item.price;
        if (item.quantity >= 10) {
            line *= 0.9;    // bulk discount, as for orders
        }
        if (line < 0.0) {
            line = 0.0;
        }
        total += line;
    }
    return total;
}

std::string invoiceTitle(int number) { return "Invoice " + std::to_string(number); }
