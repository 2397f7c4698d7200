tesmar_fuzzer(ldap_ber_fuzzer ${CMAKE_CURRENT_LIST_DIR}/ldap_ber_fuzzer.cpp LINK ldap asn1)
tesmar_private_headers(ldap_ber_fuzzer ldap)
