#pragma once

// The process's arguments stay readable by every local user (/proc/<pid>/cmdline, ps) for as long as the server
// runs. Once the command line is parsed, the values of the options that carry a password are overwritten with
// zero bytes in the argument memory itself, so the passwords given there disappear from that view.
//
// Every spelling the parser accepts is covered: "--password value", "-password value", "--password=value" and
// "-password=value", each occurrence. "--cloud" never reaches the parser, so it is never a value; after "--"
// nothing is an option any more.
void wipeSecretArguments(int argc, char **argv);
