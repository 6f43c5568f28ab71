"""Build tooling for the cleaning script: sources in script/, bytes out.

model     reads the section sources, the catalogues and the shared values
assemble  turns them into the exact bytes of DUV.txt
lint      reports what a maintainer can get wrong, by file and line
fmt       normalises the catalogue files (with a check mode for CI)
"""
