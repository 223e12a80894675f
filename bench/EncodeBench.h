#pragma once
#include "Args.h"

// fotomaru_bench encode [--runs N] [--size WxH] [--scene photo,game,text,test-screen,test-photo,test-noise|all]
//                       [--image FILE] [--threads 2,1] [--levels 4,6] [--strips 0,1,8] [--only PREFIX] [--jpeg no]
//                       [--save DIR]   (the pictures as files, for a look)
int runEncode(const Args& a);
