// Nothing of its own: the layer checks (cmake/LayerCheck.cmake) link one library whole around it.
