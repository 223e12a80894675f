#pragma once
#include "Args.h"

#include <map>
#include <string>

// fotomaru_bench encode [--runs N] [--size WxH] [--scene photo,game,text,test-screen,test-photo,test-noise|all]
//                       [--image FILE] [--threads 2,1] [--levels 4,6] [--strips 0,1,8] [--only PREFIX] [--jpeg no]
//                       [--save DIR]   (the pictures as files, for a look)
int runEncode(const Args& a);

// The encode figures of scripts/bench.sh's summary ("FIGURE" lines read into `figures`).
void printEncodeSummary(const std::map<std::string, double>& figures);
