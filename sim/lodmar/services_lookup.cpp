// Look-ups of single records: counterparty by id, stock record by article and warehouse,
// warehouse by number; date comparison and text normalisation.
#include <cstring>

#include "host_date.h"
#include "services.h"
#include "world.h"

namespace sim {

namespace {

void place(int32_t table, const Record& record) {
    if (Table* t = findTable(table)) placeRecord(*t, record);
}

}  // namespace

int32_t* Service<52260>::call() { return &store().counterpartyKey; }

// 52352: find the counterparty whose id is in the key; its record into table 35's buffer.
int32_t Service<52352>::call(int32_t) {
    TableStore& stored = store();
    auto it = stored.data.counterparties.find(stored.counterpartyKey);
    if (it == stored.data.counterparties.end()) return 0;
    place(35, it->second);
    return 1;
}

int32_t* Service<52266>::call() { return &store().stockArticleKey; }
int16_t* Service<52265>::call() { return &store().stockWarehouseKey; }

// 52412: find the stock record of the keys' article and warehouse; into table 49's buffer.
int32_t Service<52412>::call(int32_t, int32_t) {
    TableStore& stored = store();
    auto it = stored.data.stock.find({stored.stockArticleKey, stored.stockWarehouseKey});
    if (it == stored.data.stock.end()) return 0;
    place(49, it->second);
    return 1;
}

// 50904: the warehouse's record into table 48's buffer; a cleared buffer for no warehouse.
void Service<50904>::call(int32_t number) {
    TableStore& stored = store();
    Table* t = findTable(48);
    if (!t) return;
    auto it = stored.data.warehouses.find(number);
    if (it == stored.data.warehouses.end()) std::memset(t->record.data(), 0, t->record.size());
    else placeRecord(*t, it->second);
}

// 30908: compare two host date texts in calendar order; no date comes before every date.
int32_t Service<30908>::call(const char* a, const char* b) {
    const auto x = HostDate::fromText(a), y = HostDate::fromText(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// 40404: remove trailing spaces in place.
void Service<40404>::call(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

}  // namespace sim
