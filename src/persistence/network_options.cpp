#include "persistence/network_options.h"

namespace zw {

namespace {

using N = NetworkOptions;

const OptionKey<N> kNetworkKeys[] = {
    {"buchstabe", OptionKind::Text, &N::Buchstabe},
    {"netzwerklaufwerk", OptionKind::Text, &N::Netzwerklaufwerk},
    {"benutzername", OptionKind::Text, &N::Benutzername},
};

}  // namespace

std::span<const OptionKey<NetworkOptions>> NetworkKeys() { return kNetworkKeys; }

}  // namespace zw
