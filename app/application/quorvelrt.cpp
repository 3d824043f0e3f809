// The quorvelrt program.
#include "app/application/dorevezuvi_app.h"

int main(int argc, char** argv) { return dorevezuvi::run_application(argc, argv); }
