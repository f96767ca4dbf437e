'use strict';

// Owns how a gateway's port-mapping service fails: no answer, or a refusal by NAT-PMP's or PCP's result code.

const NATPMP_RESULTS = {
  1: '지원하지 않는 버전', 2: '허용되지 않음', 3: '공유기 네트워크 오류', 4: '공유기 자원 부족', 5: '지원하지 않는 요청',
};
const PCP_RESULTS = {
  1: '지원하지 않는 버전', 2: '허용되지 않음', 3: '잘못된 요청', 4: '지원하지 않는 요청', 5: '지원하지 않는 옵션',
  6: '잘못된 옵션', 7: '공유기 네트워크 오류', 8: '공유기 자원 부족', 9: '지원하지 않는 프로토콜',
  10: '사용 한도 초과', 11: '외부 주소를 줄 수 없음', 12: '주소 불일치', 13: '원격 상대 수 초과',
};

class NoAnswer extends Error {}
class Refused extends Error {
  constructor(method, code) {
    const table = method === 'pcp' ? PCP_RESULTS : NATPMP_RESULTS;
    super(`${table[code] || '알 수 없는 오류'} (코드 ${code})`);
    this.code = code;
  }
}

module.exports = { PCP_RESULTS, NoAnswer, Refused };
