/* The probe module: a DLL that holds only resources. */
int zresource_probe_marker = 1;
