// The services each part of the host offers, gathered by the resolver.
#pragma once

#include <map>
#include <string>

namespace vok::host {

using ServiceTable = std::map<std::string, void *>;

void AddRegistrationServices(ServiceTable &table);
void AddObjectServices(ServiceTable &table);
void AddStringServices(ServiceTable &table);
void AddDateServices(ServiceTable &table);
void AddPictureServices(ServiceTable &table);
void AddGraphicsServices(ServiceTable &table);
void AddControlServices(ServiceTable &table);

// The current host's state; services are only reachable while a host exists.
struct ObjectRecord;
}  // namespace vok::host
