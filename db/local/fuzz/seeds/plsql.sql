begin
  :naslednji := tlvr.getSequence('KA100X');
end;